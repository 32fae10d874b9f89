/*
 * Moves an object along a list of points and drives that mover from one held key, with sound,
 * particles and a light following the speed. Start has to find the mover and leave it paused on
 * its first point; without one, Update does nothing. Holding the key raises the speed, and
 * releasing it starts a sequence that lowers it to zero over several frames. Both write the same
 * current speed, which decides the particles and the return to the idle sound. A separate
 * component switches car objects when enabled.
 */
#include "world/vehicle_ride.h"

#include <algorithm>

#include "core/prefs_keys.h"
#include "platform/engine.h"

namespace momsim {

void PathMover::StartMove() {
    started_ = true;
    playing_ = true;
    next_ = 0;
    if (!points.empty()) {
        gameObject().transform.SetPosition(points[0]);
        next_ = 1;
    }
}

void PathMover::Resume() {
    // Before StartMove there is no starting position to go on from, so the call is ignored.
    if (started_) playing_ = true;
}

void PathMover::Update() {
    if (!playing_ || speed <= 0) return;
    float step = speed * Time().deltaTime;
    Transform& t = gameObject().transform;
    // One frame may pass several points: with a step of 5 and the next point 2 away, it lands
    // there and spends the other 3 towards the following one. Past the last point the loop no
    // longer runs.
    while (step > 0 && next_ < points.size()) {
        const Vector3 at = t.position();
        Vector3 to = points[next_] - at;
        const float left = to.magnitude();
        // This also catches a point at zero distance, so the division below never sees zero.
        if (left <= step) {
            t.SetPosition(points[next_]);
            ++next_;
            step -= left;
            continue;
        }
        to = to * (1.0f / left);
        t.SetPosition(at + to * step);
        Vector3 flat{to.x, 0, to.z};
        // Only the level part of the direction turns the object; on a vertical stretch it keeps
        // its old heading.
        if (flat.magnitude() > 1e-4f) t.SetRotation(Quaternion::LookRotation(flat));
        step = 0;
    }
}

float RapidInputDemo::PitchFor(float speed, float top, float minP, float maxP) {
    // Half the top speed with pitches 1 and 2 gives 1.5. A top of zero or less gives the lowest
    // pitch.
    const float share = top > 0 ? std::clamp(speed / top, 0.0f, 1.0f) : 0.0f;
    return minP + share * (maxP - minP);
}

bool RapidInputDemo::SoundOn() {
    return soundSetting_.Read(Prefs()) == 1.0f;
}

bool RapidInputDemo::SettingsValid() {
    if (topSpeed > 0 && slowTime > 0) return true;
    // Said once; the car then stands still instead of dividing by zero.
    if (!refusedSettings_)
        LogWarning(gameObject().name + ": topSpeed and slowTime must be above 0");
    refusedSettings_ = true;
    return false;
}

void RapidInputDemo::Start() {
    move = gameObject().GetComponent<PathMover>();
    if (!move) {
        LogWarning(gameObject().name + " missing movement script!");
        return;
    }
    move->ChangeSpeed(0.01f);
    // Puts the object on its first point and marks the path as started, which Resume requires; the
    // pause then holds it until the key is pressed.
    move->StartMove();
    move->Pause();
    move->ChangeSpeed(0);
    if (SoundOn() && audioSource && idleSound) {
        audioSource->clip = idleSound;
        audioSource->loop = true;
        audioSource->volume = idleVolume;
        audioSource->Play();
    }
    if (speedParticles.size() >= 2) {
        for (const Ref<ParticleSystem>& p : speedParticles)
            if (p) p->Stop();
        SetActive(Light, true);
    }
}

void RapidInputDemo::Update() {
    if (!move || !SettingsValid()) return;
    // Runs before the pitch so that the pitch uses the speed set in this frame.
    HandleControl();
    AdjustPitch();
}

void RapidInputDemo::HandleControl() {
    if (Input().GetKey(kAccelerateKey)) {
        if (!move->isPlaying()) move->Resume();
        currentSpeed_ = std::min(currentSpeed_ + addSpeed * Time().deltaTime, topSpeed);
        move->ChangeSpeed(currentSpeed_);
        isAccelerating_ = true;
        isSlowingDown_ = false;
        if (SoundOn() && audioSource && audioSource->clip != speedUpSound)
            SwitchSound(speedUpSound, speedUpVolume);
    } else {
        isAccelerating_ = false;
        // The flag lets one release start a single slowdown instead of one every frame; holding
        // the key again clears it.
        if (currentSpeed_ > 0 && !isSlowingDown_) {
            isSlowingDown_ = true;
            StartSequence(SlowDown());
        } else if (currentSpeed_ <= 0 && audioSource && audioSource->clip != idleSound &&
                   SoundOn()) {
            SwitchSound(idleSound, idleVolume);
        }
    }
    UpdateParticles();
}

void RapidInputDemo::UpdateParticles() {
    if (speedParticles.size() < 2 || !speedParticles[0] || !speedParticles[1]) return;
    ParticleSystem& a = *speedParticles[0];
    ParticleSystem& b = *speedParticles[1];
    if (currentSpeed_ > particleSpeedThreshold) {
        // Acts only when the pair changes state, so particles and light are not set again every
        // frame. The light is on while the particles are off.
        if (!a.isPlaying() && !b.isPlaying()) {
            a.Play();
            b.Play();
            SetActive(Light, false);
        }
    } else if (a.isPlaying() && b.isPlaying()) {
        a.Stop();
        b.Stop();
        SetActive(Light, true);
    }
}

void RapidInputDemo::AdjustPitch() {
    if (audioSource && speedUpSound && audioSource->clip == speedUpSound)
        audioSource->pitch = PitchFor(move->speed, topSpeed, minPitch, maxPitch);
}

Sequence RapidInputDemo::SlowDown() {
    co_await WaitSeconds(delay);
    // Read after the delay, so the ramp starts from the speed the mover has by then.
    const float start = move ? move->speed : 0;
    float elapsed = 0;
    while (elapsed < slowTime) {
        co_await NextFrame();
        elapsed += Time().deltaTime;
        // A straight ramp: from 20 with a slowTime of 4, one second in gives 15. The clamp stops a
        // long last frame from going below zero.
        const float speed = start * std::clamp(1 - elapsed / slowTime, 0.0f, 1.0f);
        if (move) move->ChangeSpeed(speed);
        currentSpeed_ = speed;
    }
    if (move) move->ChangeSpeed(0);
    currentSpeed_ = 0;
    if (SoundOn() && audioSource && audioSource->clip != idleSound)
        SwitchSound(idleSound, idleVolume);
}

void RapidInputDemo::SwitchSound(ClipRef clip, float volume) {
    StartSequence(FadeAndSwitch(std::move(clip), volume));
}

// The clip is taken by value because the sequence goes on after its caller has returned. The audio
// source is tested again after each wait, since it may be gone by then.
Sequence RapidInputDemo::FadeAndSwitch(ClipRef clip, float volume) {
    constexpr float kFade = 0.5f;
    if (audioSource && audioSource->isPlaying()) {
        const float from = audioSource->volume;
        float elapsed = 0;
        while (elapsed < kFade && audioSource) {
            co_await NextFrame();
            elapsed += Time().deltaTime;
            if (audioSource) audioSource->volume = from * std::max(0.0f, 1 - elapsed / kFade);
        }
        if (audioSource) audioSource->Stop();
    }
    if (!audioSource) co_return;
    audioSource->clip = std::move(clip);
    audioSource->loop = true;
    audioSource->volume = volume;
    audioSource->Play();
}

void SportCarActive::OnEnable() {
    // Car takes precedence: when it is set, Carsecond is left as it is.
    if (Car)
        Car->SetActive(true);
    else if (CarFalse && Carsecond)
        Carsecond->SetActive(false);
}

}  // namespace momsim
