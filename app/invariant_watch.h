#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/scenario_runner.h"
#include "platform/prefs_store.h"

namespace momsim {

// What must hold whatever a player does, checked after every frame and every script line:
// - nothing logs an error that is not on the short list of expected ones;
// - the wallet moves only through the game's coin paths, each change traced with its cause, and
//   only a charge may leave it below zero;
// - after a kill (or a restart) the store loads exactly what was last saved to disk;
// - within 30 s there is always something the player can do: a button to press, a slider to
//   move, or her own feet;
// - a scene load the game asks for is done within a few seconds.
// A script turns it on with `check invariants`; the monkey puts that line first.
class InvariantWatch : public RunWatch {
public:
    static constexpr double kDeadEndSeconds = 30;
    static constexpr double kLoadSeconds = 10;

    explicit InvariantWatch(ScenarioRunner& runner);
    ~InvariantWatch() override;

    void Booted(ScenarioRunner& runner) override;
    void Stopping(ScenarioRunner& runner, bool orderly) override;
    void AfterFrame(ScenarioRunner& runner) override;
    void AfterLine(ScenarioRunner& runner) override;

    // An error line that a run may write: the text it starts with and why it is expected.
    struct Allowed {
        const char* prefix;
        const char* reason;
    };
    static const std::vector<Allowed>& AllowedErrors();
    // Whether the player has anything to do now, and if not, what the screen shows.
    static bool PlayerCanAct(Engine& engine, std::string* screen = nullptr);

private:
    void Adopt(Engine& engine);  // starts watching this engine as it is now
    void ReadTrace(ScenarioRunner& runner);
    void CheckCoins(ScenarioRunner& runner);
    void CheckProgress(ScenarioRunner& runner);

    size_t seen_ = 0;  // trace events read
    int64_t coins_ = 0;
    bool resyncCoins_ = false;                 // the script itself set the wallet
    std::optional<PrefsStore::Values> saved_;  // what the disk holds, when known
    std::optional<PrefsStore::Values> expectLoaded_;
    double canActAt_ = 0;  // unscaled time the player last had something to do
    uint64_t lastLook_ = 0;
    std::vector<std::pair<std::string, double>> loads_;  // asked and not yet in, with the time
};

}  // namespace momsim
