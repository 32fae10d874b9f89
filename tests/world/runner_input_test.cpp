#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/game_registry.h"
#include "app/scenario_runner.h"
#include "level/game_manager.h"
#include "platform/engine.h"
#include "world/camera_rotate.h"

namespace momsim {
namespace {

// What the test reads off the running game at a `note` line of its script.
struct Seen {
    Vector3 facing, eyeOffset;
    float orbitDistance = 0;
};

// The runner's `drag` reaches the look panel (she turns, the camera follows behind her) and its
// `scroll` reaches the orbit camera over the house.
TEST(RunnerInput, DragTurnsHerAndScrollZoomsTheOrbit) {
    Seen before, after;
    RunnerOptions options;
    ConfigureRunner(options);
    options.quiet = true;
    options.commands["note"] = [&](ScenarioRunner& runner, const std::vector<std::string>& args) {
        if (!GameManager::instance || !GameManager::instance->currentPlayer ||
            !GameManager::instance->playerCamera)
            runner.Fail("a player and her camera", "none");
        GameManager& gm = *GameManager::instance;
        GameObject* overview = runner.engine().FindByPath("Places/OverviewCamera");
        auto* orbit = overview ? overview->GetComponent<CameraRotate>() : nullptr;
        if (!orbit) runner.Fail("the orbit camera over the house", "none");
        Seen& s = args.at(0) == "before" ? before : after;
        s.facing = gm.currentPlayer->transform.forward();
        s.eyeOffset =
            gm.playerCamera->transform.position() - gm.currentPlayer->transform.position();
        s.orbitDistance = orbit->desiredDistance();
    };
    std::string script =
        "set-pref string ModeName NewIsComming\n"
        "set-pref int levelselectionNew 0\n"
        "start MainGame\n"
        "frames 1\n"
        "wait 7\n"
        "tap @ClosePopUpPanel\n"
        "wait 1.5\n"
        "note before\n";
    for (int i = 0; i < 15; ++i)
        script += "drag 30 0\nframes 1\n";
    script += "touches 0\nscroll -2\nframes 1\nnote after\n";

    std::ostringstream out, err;
    ScenarioRunner runner(options, out, err);
    ASSERT_EQ(runner.RunText("input.scn", script), 0) << err.str();

    EXPECT_LT(Vector3::Dot(before.facing, after.facing), 0.99f) << "the drag turned her";
    EXPECT_GT(Vector3::Cross(before.facing, after.facing).y, 0) << "to her right";
    // The eye stands behind her, the way she faces before and after.
    for (const Seen* s : {&before, &after}) {
        Vector3 back = s->eyeOffset;
        back.y = 0;
        EXPECT_LT(Vector3::Dot(back.normalized(), s->facing), -0.9f);
        EXPECT_GT(s->eyeOffset.y, 1.5f) << "and above her";
    }
    EXPECT_GT(after.orbitDistance, before.orbitDistance) << "the wheel zoomed the orbit out";
}

// The runner's `axis` walks her: from her spawn point in the bedroom to John's bed, which
// offers the work button, and on past it into the corner, which withdraws it again.
TEST(RunnerInput, AxisWalksHerIntoAndOutOfTheCheckpoint) {
    RunnerOptions options;
    ConfigureRunner(options);
    options.quiet = true;
    std::ostringstream out, err;
    ScenarioRunner runner(options, out, err);
    const int code = runner.RunText("walk.scn",
                                    "set-pref string ModeName NewIsComming\n"
                                    "set-pref int levelselectionNew 0\n"
                                    "start MainGame\n"
                                    "frames 1\n"
                                    "wait 7\n"
                                    "tap @ClosePopUpPanel\n"
                                    "wait 1.5\n"
                                    "expect alpha #workWithItemButton 0\n"
                                    // She appears facing the bed, four units away.
                                    "axis 0 1\n"
                                    "wait 0.6\n"
                                    "axis 0 0\n"
                                    "frames 2\n"
                                    "expect alpha #workWithItemButton 1\n"
                                    "axis 0 -1\n"
                                    "wait 2\n"
                                    "axis 0 0\n"
                                    "frames 2\n"
                                    "expect alpha #workWithItemButton 0\n"
                                    "expect objective 0\n");
    EXPECT_EQ(code, 0) << err.str();
}

}  // namespace
}  // namespace momsim
