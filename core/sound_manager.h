#pragma once

#include "core/prefs_keys.h"
#include "platform/audio.h"
#include "platform/object.h"
#include "platform/prefs_store.h"

namespace momsim {

// Plays the game's short effects and footsteps; lives across scenes (one per run).
class SoundManager : public Component {
public:
    static inline Ref<SoundManager> instance;

    ClipRef ButtonSound, LevelComp, ItempickSound, FootStepSounds, Checkpoints, ObjectiveSound;
    Ref<AudioSource> audiosource, audiosourceFootStep;

    void PlayButtonSound();
    void ObjectiveSoundButtonSound();
    void ItempickButtonSound();
    void CheckpointSound();
    void PlayLevlCompSound();
    void FootStepSound();
    void FootStepSoundStop();
    void MuteSoundAudio(bool mute);

    void Awake() override;
    void Update() override;

private:
    void PlayEffect(const ClipRef& effect);
    FloatPrefReader volumeSetting_{keys::sound, keys::kSoundDefault};
};

// The effects every screen plays, each skipped when there is no sound manager.
void PlayClickSound();
void PlayItemPickSound();
void PlayObjectiveSound();
void PlayCheckpointSound();

}  // namespace momsim
