#pragma once

#include "core/prefs_keys.h"
#include "platform/audio.h"
#include "platform/object.h"
#include "platform/prefs_store.h"

namespace momsim {

// Plays the menu music; lives across scenes (one per run).
class MusicManager : public Component {
public:
    static inline Ref<MusicManager> instance;

    ClipRef MenuMusic;
    Ref<AudioSource> audiosource;

    void Awake() override;
    void Update() override;

private:
    FloatPrefReader volumeSetting_{keys::music, keys::kMusicDefault};
};

}  // namespace momsim
