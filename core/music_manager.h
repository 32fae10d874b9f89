#pragma once

#include "platform/audio.h"
#include "platform/object.h"

namespace momsim {

// Plays the menu music; lives across scenes (one per run).
class MusicManager : public Component {
public:
    static inline Ref<MusicManager> instance;

    ClipRef MenuMusic;
    Ref<AudioSource> audiosource;

    void Awake() override;
    void Update() override;
};

}  // namespace momsim
