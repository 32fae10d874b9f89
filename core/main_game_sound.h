#pragma once

#include <vector>

#include "platform/audio.h"
#include "platform/object.h"

namespace momsim {

// The level's spoken voices; one per level scene, gone with it.
class MainGameSound : public Component {
public:
    static inline Ref<MainGameSound> Instance;

    std::vector<Ref<AudioSource>> Voice, VoiceAudioSource;

    void ON_Pause();
    void ON_Resume();

    void Start() override;
};

}  // namespace momsim
