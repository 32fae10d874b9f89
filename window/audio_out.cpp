/*
 * Turns the engine's audio trace events into voices and mixes them in SDL's audio callback.
 * OnEvent adds and removes voices, Update copies each source's pause state and volume into them
 * once per frame, and Mix sums their samples on SDL's own thread. The voice list is shared between
 * those threads, so each of the three holds the mutex while using it. Until Open succeeds, events
 * and updates do nothing.
 */
#include "window/audio_out.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "window/synth.h"

namespace momsim::sound {

namespace {

constexpr size_t kMaxVoices = 32;

void IgnoreAlsa(const char*, int, const char*, int, const char*, ...) {}

// ALSA reports a missing device on stderr in many lines of its own before SDL gives up; the
// game says it once. The library stays loaded, so SDL later finds it with the handler set.
void QuietAlsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    // Looked up by name at run time, so the program needs no link to ALSA and starts on systems
    // without it.
    auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set) set(&IgnoreAlsa);
}

}  // namespace

AudioOut::AudioOut() = default;

AudioOut::~AudioOut() {
    // Closing the device first ends the callback, so Mix cannot run on members that are being
    // destroyed.
    if (device_) SDL_CloseAudioDevice(device_);
    if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioOut::Open(std::string& why) {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = &AudioOut::Mix;
    want.userdata = this;
    // The final 0 allows no change to the requested format; SDL converts if the hardware differs,
    // so Mix can rely on mono floats.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens devices paused. From here on Mix can run at any moment.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

// Synthesises a name once and keeps the result. Voices share the samples, so playing a clip again
// copies nothing.
std::shared_ptr<const std::vector<float>> AudioOut::Clip(const std::string& name) {
    auto& slot = clips_[name];
    if (!slot) slot = std::make_shared<const std::vector<float>>(Synthesise(name));
    return slot;
}

void AudioOut::OnEvent(const Engine& engine, const TraceEvent& e) {
    if (!device_ || e.kind != "audio") return;
    const std::string action = e.fields.value("action", "");
    const std::string clip = e.fields.value("clip", "");
    GameObject* g = engine.FindByPath(e.fields.value("path", ""));
    AudioSource* source = g ? g->GetComponent<AudioSource>() : nullptr;
    if (!source) return;
    const bool starts = action == "play" || action == "oneshot";
    // Made before the lock: a first play synthesises its clip, which the mixer must not wait on.
    auto samples = starts ? Clip(clip) : decltype(Clip(clip)){};
    std::lock_guard lock(mutex_);
    // A new play replaces the source's main voice, so a restarted clip is not heard twice.
    // One-shots carry on.
    if (action == "play" || action == "stop") {
        std::erase_if(voices_, [&](const Voice& v) { return v.main && v.source.get() == source; });
    }
    if (starts) {
        // At the cap the oldest voice gives way, even if it loops.
        if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
        Voice v;
        v.samples = std::move(samples);
        v.main = action == "play";
        v.loop = v.main && source->loop;
        v.source = source;
        // Update multiplies by the source's volume again, so it is divided out here: 0.4 from a
        // source at 0.8 gives a scale of 0.5. A silent source gets 1, avoiding a division by zero.
        v.scale = v.main || !source->volume ? 1 : e.fields.value("volume", 1.0f) / source->volume;
        voices_.push_back(std::move(v));
    }
}

void AudioOut::Update() {
    if (!device_) return;
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [](const Voice& v) {
        const AudioSource* s = v.source.get();
        if (!s || !s->isActiveAndEnabled()) return true;
        if (v.main && !s->isPlaying() && !s->paused()) return true;  // stopped
        // The count is per source, so a one-shot's voice may stay until the source's last one
        // ends.
        if (!v.main && s->oneShotsPlaying() == 0 && !s->paused()) return true;
        return false;
    });
    for (Voice& v : voices_) {
        const AudioSource* s = v.source.get();
        v.held = s->paused();
        v.volume = s->mute ? 0 : std::clamp(s->volume * v.scale, 0.0f, 1.0f);
    }
}

void AudioOut::Mix(void* self, unsigned char* stream, int bytes) {
    auto* out = reinterpret_cast<float*>(stream);
    size_t n = static_cast<size_t>(bytes) / sizeof(float);
    // SDL does not clear the buffer, and voices are added onto it.
    std::fill(out, out + n, 0.0f);
    auto& me = *static_cast<AudioOut*>(self);
    std::lock_guard lock(me.mutex_);
    for (Voice& v : me.voices_) {
        if (v.held || !v.samples || v.samples->empty()) continue;
        const auto& s = *v.samples;
        for (size_t i = 0; i < n; ++i) {
            if (v.position >= s.size()) {
                if (!v.loop) break;
                v.position = 0;
            }
            out[i] += s[v.position++] * v.volume;
        }
    }
    // Keeps the sum within -1 to 1 without hard clipping: two voices at 0.8 add up to 1.6, which
    // becomes about 0.92.
    for (size_t i = 0; i < n; ++i)
        out[i] = std::tanh(out[i]);
    std::erase_if(me.voices_, [](const Voice& v) {
        return !v.loop && v.samples && v.position >= v.samples->size();
    });
}

}  // namespace momsim::sound
