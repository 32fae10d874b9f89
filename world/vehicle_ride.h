#pragma once

#include <array>
#include <vector>

#include "core/prefs_keys.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/prefs_store.h"
#include "platform/sequence.h"

namespace momsim {

// Moves its object along a fixed line of points at a settable speed, turned along the way. It
// stops at the last point.
class PathMover : public Component {
public:
    std::vector<Vector3> points;  // world positions, in order
    float speed = 0;

    void StartMove();  // from the first point
    void Pause() { playing_ = false; }
    void Resume();
    void ChangeSpeed(float value) { speed = value; }
    bool isPlaying() const { return playing_; }
    bool started() const { return started_; }
    bool atEnd() const { return started_ && next_ >= points.size(); }

    void Update() override;

private:
    size_t next_ = 0;
    bool playing_ = false;
    bool started_ = false;
};

// Turns the one accelerate control (the Space key, which the on-screen button drives) into the
// mover's speed, switches the engine sound by speed and shows speed effects.
class RapidInputDemo : public Component {
public:
    static constexpr const char* kAccelerateKey = "Space";

    float topSpeed = 15;
    float addSpeed = 2;
    float delay = 0.05f;
    float slowTime = 0.5f;
    Ref<AudioSource> audioSource;
    ClipRef idleSound, speedUpSound;
    float idleVolume = 0.5f, speedUpVolume = 0.5f;
    float minPitch = 0.65f, maxPitch = 1.65f;
    Ref<GameObject> Light;
    std::vector<Ref<ParticleSystem>> speedParticles;  // two
    float particleSpeedThreshold = 5;

    void Start() override;
    void Update() override;

    float currentSpeed() const { return currentSpeed_; }
    bool isAccelerating() const { return isAccelerating_; }
    bool isSlowingDown() const { return isSlowingDown_; }
    // The pitch the speed-up loop plays at for a mover speed.
    static float PitchFor(float speed, float topSpeed, float minPitch, float maxPitch);

private:
    bool SoundOn();
    bool SettingsValid();
    void HandleControl();
    void UpdateParticles();
    void AdjustPitch();
    void SwitchSound(ClipRef clip, float volume);
    Sequence SlowDown();
    Sequence FadeAndSwitch(ClipRef clip, float volume);

    Ref<PathMover> move;
    float currentSpeed_ = 0;
    bool isAccelerating_ = false;
    bool isSlowingDown_ = false;
    bool refusedSettings_ = false;
    // Asked every frame the control is held; read again only when the store has changed.
    FloatPrefReader soundSetting_{keys::sound, keys::kSoundDefaultForTicks};
};

// Shows the car model when its object is enabled, or hides the second one.
class SportCarActive : public Component {
public:
    Ref<GameObject> Car, Carsecond;
    bool CarFalse = false;
    void OnEnable() override;
};

}  // namespace momsim
