#include "platform/audio.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine.h"

namespace momsim {

namespace {
// Frame times are floats: a clip within a hair of its end has ended, not a frame later.
constexpr double kArrived = 1e-5;
}  // namespace

ClipRef MakeClip(std::string name, float length) {
    return std::make_shared<const AudioClip>(AudioClip{std::move(name), length});
}

AudioSource::AudioSource() = default;

// A paused or silent source has nothing to advance: it sleeps through the animation step.
void AudioSource::Settle() {
    SetTicking(!paused_ && (playing_ || !oneShots_.empty()));
}

bool AudioSource::CanPlay() const {
    const GameObject& g = gameObject();
    return enabled() && g.activeInHierarchy() && !g.destroying();
}

void AudioSource::Announce(const char* action, const AudioClip& c, const float* level) {
    if (!Engine::Exists()) return;
    TraceFields fields = TraceFields::Plain();
    fields.Text("path", gameObject().path()).Text("clip", c.name).Text("action", action);
    if (level) fields.Real("volume", *level);
    Engine::Get().EmitPlain("audio", std::move(fields));
}

void AudioSource::Play() {
    if (!clip || !CanPlay()) return;
    playing_ = true;
    paused_ = false;
    time_ = 0;
    Settle();
    float level = mute ? 0.0f : volume;
    Announce("play", *clip, &level);
}

void AudioSource::Stop() {
    // Silent when nothing was on, so stopping just in case does not fill the trace.
    if (!playing_) return;
    playing_ = false;
    paused_ = false;
    time_ = 0;
    Settle();
    if (clip) Announce("stop", *clip, nullptr);
}

void AudioSource::Pause() {
    if (playing_ || !oneShots_.empty()) paused_ = true;
    Settle();
}

void AudioSource::UnPause() {
    paused_ = false;
    Settle();
}

void AudioSource::PlayOneShot(ClipRef oneShot, float volumeScale) {
    if (!oneShot || !CanPlay()) return;
    float level = mute ? 0.0f : volume * volumeScale;
    Announce("oneshot", *oneShot, &level);
    oneShots_.push_back({std::move(oneShot), 0});
    Settle();
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    playing_ = false;
    paused_ = false;
    time_ = 0;
    oneShots_.clear();
    Settle();
}

void AudioSource::Tick(float, float unscaledDeltaTime) {
    if (paused_) return;
    double step = static_cast<double>(unscaledDeltaTime) * std::max(0.0f, pitch);
    if (playing_ && clip) {
        time_ += step;
        if (time_ >= clip->length - kArrived) ClipEnded();
    } else if (playing_) {
        playing_ = false;  // the clip was taken away mid-play
        time_ = 0;
    }
    if (!oneShots_.empty()) AdvanceOneShots(step);
    Settle();
}

// Out of line, like the one-shots below: most ticks only move the clock on.
void AudioSource::ClipEnded() {
    const double length = clip->length;
    if (!loop) {
        playing_ = false;
        time_ = 0;
    } else {
        time_ = length > kArrived ? std::fmod(time_, length) : 0;
    }
}

void AudioSource::AdvanceOneShots(double step) {
    for (auto& s : oneShots_)
        s.time += step;
    std::erase_if(oneShots_, [](const OneShot& s) { return s.time >= s.clip->length - kArrived; });
}

}  // namespace momsim
