#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/object.h"

namespace momsim {

// A headless animator: it keeps parameters and a current state name and records what the game
// asked of it. Triggers stay set until a transition takes them or ResetTrigger clears them.
class Animator final : public Component {
public:
    Animator();

    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool HasTrigger(const std::string& name) const { return triggers_.count(name) > 0; }
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    void Play(const std::string& stateName);
    std::string state() const { return state_; }

    // When in `from` (empty: any state) and `trigger` is set, the next animation step takes the
    // trigger and enters `to`. One transition per step, the first added that matches.
    void AddTransition(std::string from, std::string trigger, std::string to);

    // "trigger:Name", "reset:Name", "bool:Name=true", "play:State", "enter:State", in order.
    std::vector<std::string> history;

protected:
    void Tick(float deltaTime, float unscaledDeltaTime) override;

private:
    struct Transition {
        std::string from, trigger, to;
    };
    void Record(std::string what);
    void Settle();

    std::set<std::string> triggers_;
    std::map<std::string, bool> bools_;
    std::string state_;
    std::vector<Transition> transitions_;
};

// Only whether it is emitting. duration 0 loops until stopped; otherwise it stops by itself
// after that many game seconds. Disabling or deactivating it stops it.
class ParticleSystem final : public Component {
public:
    ParticleSystem();

    float duration = 0;
    bool playOnAwake = false;

    // Ignored while the system is disabled or its object inactive; a second Play goes on.
    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }

    void OnEnable() override;
    void OnDisable() override;

protected:
    void Tick(float deltaTime, float unscaledDeltaTime) override;

private:
    bool playing_ = false;
    double elapsed_ = 0;
};

}  // namespace momsim
