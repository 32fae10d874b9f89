#pragma once

#include "platform/audio.h"
#include "platform/object.h"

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
};

// The effects every screen plays, each skipped when there is no sound manager.
void PlayClickSound();
void PlayItemPickSound();
void PlayObjectiveSound();
void PlayCheckpointSound();

}  // namespace momsim
