/*
 * Runs two components that ask for animation steps through SetTicking only while they have work.
 * In Animator, changes to triggers or transitions re-evaluate that need in Settle, and Tick later
 * matches the set triggers against the transitions. ParticleSystem pairs a playing flag with an
 * elapsed clock; ending by itself and being disabled both go through Stop, which resets the two
 * and ends the ticking.
 */
#include "platform/animation.h"

#include <utility>

#include "platform/engine.h"

namespace momsim {

// --- Animator

Animator::Animator() = default;

// Only a trigger that a transition could take gives the animation step anything to do.
void Animator::Settle() {
    SetTicking(!triggers_.empty() && !transitions_.empty());
}

void Animator::Record(std::string what) {
    // The history is kept even when no engine exists; only the trace entry is skipped.
    if (Engine::Exists())
        Engine::Get().Emit("animator", {{"path", gameObject().path()}, {"what", what}});
    history.push_back(std::move(what));
}

void Animator::SetTrigger(const std::string& name) {
    triggers_.insert(name);
    Settle();
    Record("trigger:" + name);
}

void Animator::ResetTrigger(const std::string& name) {
    triggers_.erase(name);
    Settle();
    Record("reset:" + name);
}

void Animator::SetBool(const std::string& name, bool value) {
    bools_[name] = value;
    Record("bool:" + name + (value ? "=true" : "=false"));
}

bool Animator::GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

void Animator::Play(const std::string& stateName) {
    // Triggers already set are left alone, so one may carry the animator out of this state at the
    // next step.
    state_ = stateName;
    Record("play:" + stateName);
}

void Animator::AddTransition(std::string from, std::string trigger, std::string to) {
    transitions_.push_back({std::move(from), std::move(trigger), std::move(to)});
    Settle();
}

void Animator::Tick(float, float) {
    for (const Transition& t : transitions_) {
        if (!t.from.empty() && t.from != state_) continue;
        // Erasing both tests and consumes the trigger. It comes after the state check, so a
        // trigger that does not fit the current state stays set for later.
        if (!triggers_.erase(t.trigger)) continue;
        state_ = t.to;
        Settle();
        Record("enter:" + t.to);
        return;
    }
}

// --- ParticleSystem

ParticleSystem::ParticleSystem() = default;

void ParticleSystem::Play() {
    const GameObject& g = gameObject();
    if (!enabled() || !g.activeInHierarchy() || g.destroying()) return;
    if (playing_) return;
    playing_ = true;
    elapsed_ = 0;
    SetTicking(true);
}

void ParticleSystem::Stop() {
    playing_ = false;
    elapsed_ = 0;
    SetTicking(false);
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    Stop();
}

void ParticleSystem::Tick(float deltaTime, float) {
    // With a duration of 0 or less the clock never advances, so only Stop ends it.
    if (!playing_ || duration <= 0) return;
    elapsed_ += deltaTime;
    // Float frame times: arriving within a hair of the end counts as the end.
    if (elapsed_ >= duration - 1e-5) Stop();
}

}  // namespace momsim
