#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/object.h"

namespace momsim {
class Engine;
struct TraceEvent;
}  // namespace momsim

namespace momsim::sound {

// Plays the game's audio sources through the sound device: each clip name gets a sound made up
// for it, heard at its source's volume, held while the source is paused, stopped with it.
class AudioOut {
public:
    AudioOut();
    ~AudioOut();
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    // False, with a reason, when there is no sound device; the game then runs silent.
    bool Open(std::string& why);
    bool open() const { return device_ != 0; }
    // The engine's "audio" trace events start and stop voices.
    void OnEvent(const Engine& engine, const TraceEvent& event);
    // Once per frame: follows the sources' volume, mute, pause and stop.
    void Update();

private:
    struct Voice {
        std::shared_ptr<const std::vector<float>> samples;
        size_t position = 0;
        bool loop = false;
        bool main = false;  // the source's main clip, not a one-shot
        bool held = false;
        float volume = 1;
        float scale = 1;  // a one-shot's volume scale
        Ref<AudioSource> source;
    };
    static void Mix(void* self, unsigned char* stream, int bytes);
    std::shared_ptr<const std::vector<float>> Clip(const std::string& name);

    unsigned device_ = 0;
    std::mutex mutex_;
    std::vector<Voice> voices_;
    std::map<std::string, std::shared_ptr<const std::vector<float>>> clips_;
};

}  // namespace momsim::sound
