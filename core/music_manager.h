#pragma once

#include "core/prefs_keys.h"
#include "platform/audio.h"
#include "platform/object.h"
#include "platform/prefs_store.h"

namespace momsim {

// Plays the menu music; lives across scenes (one per run).
class MusicManager final : public Component {
public:
    static inline Ref<MusicManager> instance;
    // Its Update copies the saved volume to its sources, which nothing sets to anything else.
    static constexpr UpdateNeeds kUpdateNeeds = UpdateNeeds::settingsChange;

    ClipRef MenuMusic;
    Ref<AudioSource> audiosource;

    void Awake() override;
    void Update() override;

private:
    FloatPrefReader volumeSetting_{keys::music, keys::kMusicDefault};
};

}  // namespace momsim
