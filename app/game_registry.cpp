/*
 * Connects the game to the scenario runner by supplying its scenes, its first scene and the script
 * commands that need knowledge of levels, rewards and doors. ConfigureRunner files each command
 * under its words, and the runner passes the handler the remaining arguments. Handlers use Error
 * for a malformed line and Fail for a well-formed one the game does not satisfy. Both are relied
 * on not to return, since the code after them uses what they checked.
 */
#include "app/game_registry.h"

#include <cstdint>

#include "ads/ads_inapp_manager.h"
#include "app/invariant_watch.h"
#include "app/scenario_runner.h"
#include "level/door.h"
#include "level/door_mechanism.h"
#include "level/game_manager.h"
#include "level/level_manager.h"
#include "platform/engine.h"
#include "scenes/scenes.h"
#include "world/openable_prop.h"

namespace momsim {

namespace {

// The level being played, or a failed check naming why there is none.
LevelManager& PlayedLevel(ScenarioRunner& runner, const std::string& what) {
    // The next line dereferences the instance, so this check has to come first.
    if (!GameManager::instance) runner.Fail(what, "no game scene is running");
    Ref<LevelManager> level = GameManager::instance->currentLevel();
    if (!level) runner.Fail(what, "no level is being played");
    return *level;
}

void WalkToObjective(ScenarioRunner& runner, const std::vector<std::string>& args) {
    if (!args.empty()) runner.Error("usage: walk-to objective");
    LevelManager& level = PlayedLevel(runner, "a current objective");
    int index = level.currentObjective();
    // The index can lie outside the list, so it is checked before the cast to size_t, which would
    // turn -1 into a huge position.
    if (index < 0 || index >= static_cast<int>(level.levelObjectives.size()))
        runner.Fail("a current objective", "index " + std::to_string(index) + " has no entry");
    const Ref<GameObject>& target = level.levelObjectives[static_cast<size_t>(index)].Objective;
    if (!target) runner.Fail("a world object for objective " + std::to_string(index), "none");
    // The player is placed at the target directly; no route is walked.
    runner.PlacePlayerAt(target->transform.position());
}

void ExpectObjective(ScenarioRunner& runner, const std::vector<std::string>& args) {
    if (args.size() != 1) runner.Error("usage: expect objective INDEX");
    // The accepted range starts at 0, so a script cannot ask for a negative index.
    const long long want = runner.Integer(args[0], 0, INT32_MAX, "expect objective INDEX");
    LevelManager& level = PlayedLevel(runner, "objective " + args[0]);
    if (level.currentObjective() != want)
        runner.Fail("objective " + args[0], std::to_string(level.currentObjective()));
}

// The reward of KEY as a rewarded advert watched to the end gives it, through the facade's
// table with its counters and flushes; a key the table does not know is a malformed line.
void Grant(ScenarioRunner& runner, const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) runner.Error("usage: grant KEY [ARG]");
    // The key is checked before the facade, so a misspelt key is reported as a malformed line even
    // when no facade is running.
    if (!AdsInappManager::FindReward(args[0])) runner.Error("no reward key \"" + args[0] + "\"");
    // A missing ARG counts as 0. The bounds are those of a 32-bit int, so the cast below keeps the
    // value.
    const long long value =
        args.size() == 2 ? runner.Integer(args[1], INT32_MIN, INT32_MAX, "grant KEY [ARG]") : 0;
    if (!AdsInappManager::instance) runner.Fail("the advert facade", "none is running");
    AdsInappManager::instance->GrantReward(args[0], static_cast<int>(value));
}

// Whether the doors and props at PATH (or under it) are open: a door while it opens or stands
// open, a tap-to-open prop once tapped open.
void ExpectOpen(ScenarioRunner& runner, const std::vector<std::string>& args) {
    if (args.size() != 2 || (args[1] != "true" && args[1] != "false"))
        runner.Error("usage: expect open PATH true|false");
    const bool want = args[1] == "true";
    std::vector<std::pair<std::string, bool>> seen;
    // A depth-first walk with its own stack, starting with the object at PATH itself. One object
    // may add several entries, one for each kind of component it carries.
    std::vector<const GameObject*> todo{&runner.Resolve(args[0])};
    while (!todo.empty()) {
        const GameObject* g = todo.back();
        todo.pop_back();
        if (auto* d = g->GetComponent<Door>()) seen.emplace_back(g->path(), d->IsOpen());
        if (auto* m = g->GetComponent<DoorMechanism>()) seen.emplace_back(g->path(), m->isDoorOpen);
        if (auto* p = g->GetComponent<OpenableProp>()) seen.emplace_back(g->path(), p->open());
        for (const auto& child : g->children())
            if (child) todo.push_back(child.get());
    }
    // Without this check an empty list would pass, since all starts out true and nothing would
    // clear it.
    if (seen.empty()) runner.Fail("a door or prop at " + args[0], "none");
    std::string got;
    bool all = true;
    for (auto& [path, open] : seen) {
        all = all && open == want;
        // Everything found is listed, not just the mismatches: expecting open with one of two
        // doors shut reports "Hall/A open, Hall/B closed".
        got += (got.empty() ? "" : ", ") + path + (open ? " open" : " closed");
    }
    if (!all) runner.Fail(args[0] + (want ? " open" : " closed"), got);
}

}  // namespace

void RegisterGameScenes(Engine& engine) {
    scenes::RegisterAll(engine);
}

void ConfigureRunner(RunnerOptions& options) {
    options.registerScenes = RegisterGameScenes;
    options.firstScene = scenes::kFirstScene;
    options.commands["walk-to objective"] = WalkToObjective;
    options.commands["expect objective"] = ExpectObjective;
    options.commands["grant"] = Grant;
    options.commands["expect open"] = ExpectOpen;
    options.commands["check invariants"] = [](ScenarioRunner& runner,
                                              const std::vector<std::string>& args) {
        if (!args.empty()) runner.Error("usage: check invariants");
        // Ownership of the watch passes to the runner, while the watch is built on that same
        // runner.
        runner.Watch(std::make_unique<InvariantWatch>(runner));
    };
}

}  // namespace momsim
