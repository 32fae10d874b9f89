#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/object.h"

namespace momsim {

// Nothing is heard headless: a clip is its name and length, which is all playback needs.
struct AudioClip {
    std::string name;
    float length = 1;  // seconds
};

using ClipRef = std::shared_ptr<const AudioClip>;

ClipRef MakeClip(std::string name, float length = 1);

// One main clip (Play/Stop/Pause) plus any number of overlapping one-shots. Playback runs on the
// real clock times pitch, so sound goes on while the game is frozen at time scale 0. Disabling
// the source or deactivating its object stops everything, as on the phone.
class AudioSource final : public Component {
public:
    AudioSource();

    ClipRef clip;
    bool loop = false;
    bool mute = false;  // still plays, silently; the trace shows volume 0
    bool playOnAwake = false;
    float volume = 1;
    float pitch = 1;  // 0 or less stands still

    // Restarts the main clip. Ignored with no clip, or while disabled or inactive.
    void Play();
    // Stops the main clip only; one-shots play out.
    void Stop();
    // Holds the main clip and the one-shots alike.
    void Pause();
    void UnPause();
    void PlayOneShot(ClipRef oneShot, float volumeScale = 1);

    bool isPlaying() const { return playing_ && !paused_; }
    bool paused() const { return paused_; }
    size_t oneShotsPlaying() const { return oneShots_.size(); }
    float playbackTime() const { return static_cast<float>(time_); }

    void OnEnable() override;
    void OnDisable() override;

protected:
    void Tick(float deltaTime, float unscaledDeltaTime) override;

private:
    struct OneShot {
        ClipRef clip;
        double time = 0;
    };
    bool CanPlay() const;
    void Settle();
    [[gnu::noinline]] void ClipEnded();
    [[gnu::noinline]] void AdvanceOneShots(double step);
    void Announce(const char* action, const AudioClip& c, const float* level);

    bool playing_ = false;
    bool paused_ = false;
    double time_ = 0;
    std::vector<OneShot> oneShots_;
};

}  // namespace momsim
