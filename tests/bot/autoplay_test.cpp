#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_registry.h"
#include "app/scenario_runner.h"
#include "bot/autoplay.h"
#include "core/prefs_keys.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "scenes/places.h"
#include "scenes/scenes.h"

namespace momsim {
namespace {

// A data directory of its own, prepared by a script (the bot itself never writes the store).
class StoreDir {
public:
    explicit StoreDir(const std::string& script) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "momsim-bot-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
        if (script.empty()) return;
        RunnerOptions options;
        ConfigureRunner(options);
        options.quiet = true;
        options.dataDir = path_;
        std::ostringstream out, err;
        ScenarioRunner runner(options, out, err);
        EXPECT_EQ(runner.RunText("prepare.scn", script), 0) << err.str();
    }
    ~StoreDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

int LevelsOf(const std::string& mode) {
    for (const bot::ModeInfo& m : bot::Modes())
        if (mode == m.name) return m.levels;
    return 0;
}

struct ModeCase {
    const char* name;
    const char* mode;
    bool adverts;
    const char* store;   // what the earlier modes' progress left in the store
    int advertsAtLeast;  // rewarded adverts watched over the mode
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class AutoplayModeTest : public ::testing::TestWithParam<ModeCase> {};

// Every level of the mode finished, each once, in order. Without adverts coins come only from
// the completion pay, the wheel and the assets; with them a mode still locked opens by an
// advert and short coins are paid by adverts.
TEST_P(AutoplayModeTest, CompletesEveryLevel) {
    const ModeCase& c = GetParam();
    StoreDir dir(c.store);
    bot::AutoplayOptions options;
    options.modes = {c.mode};
    options.adverts = c.adverts;
    options.dataDir = dir.path();
    options.remoteServerFile =
        std::filesystem::path(MOMSIM_SOURCE_DIR) / "data/remote_settings.json";
    const bot::AutoplayResult result = bot::Autoplay(options);
    ASSERT_EQ(result.exitCode, 0) << result.stuck;
    ASSERT_EQ(static_cast<int>(result.levels.size()), LevelsOf(c.mode));
    int adverts = 0;
    for (size_t i = 0; i < result.levels.size(); ++i) {
        const bot::LevelRecord& r = result.levels[i];
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_EQ(r.level, static_cast<int>(i));
        EXPECT_TRUE(r.completed);
        EXPECT_GT(r.coinsEarned, 0) << "level " << i + 1 << " paid nothing";
        adverts += r.adverts;
    }
    if (c.adverts)
        EXPECT_GE(adverts, c.advertsAtLeast);
    else
        EXPECT_EQ(adverts, 0);
}

constexpr const char* kFirstModeDone = "set-pref int levellockedNew 6\n";
constexpr const char* kTwoModesDone =
    "set-pref int levellockedNew 6\nset-pref int levellockedgoodnews 6\n";

INSTANTIATE_TEST_SUITE_P(
    Modes, AutoplayModeTest,
    ::testing::Values(ModeCase{"NewIsComming_no_adverts", modes::NewIsComming, false, "", 0},
                      ModeCase{"GoodNews_no_adverts", modes::GoodNews, false, kFirstModeDone, 0},
                      ModeCase{"Angel_no_adverts", modes::Angel, false, kTwoModesDone, 0},
                      // From a fresh store: the first mode's dear pharmacy visit; a mode unlock;
                      // for the last mode also its shopping.
                      ModeCase{"NewIsComming_adverts", modes::NewIsComming, true, "", 1},
                      ModeCase{"GoodNews_adverts", modes::GoodNews, true, "", 1},
                      ModeCase{"Angel_adverts", modes::Angel, true, "", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The game scene with a wall built across the bedroom door: she wakes John in the bedroom and
// can go no further.
void WalledInBedroom(Engine& engine) {
    RegisterGameScenes(engine);
    engine.RegisterScene(scene_names::MainGame, [] {
        scenes::BuildMainGame();
        for (const scenes::DoorRow& door : scenes::Doors()) {
            if (door.b != scenes::RoomId::bedroom && door.a != scenes::RoomId::bedroom) continue;
            const scenes::Doorway d = scenes::DoorwayOf(door);
            GameObject& wall = Engine::Get().CreateObject("TestWall");
            wall.transform.SetPosition(d.center + Vector3{0, 1.5f, 0});
            auto& box = wall.AddComponent<Collider>();
            box.size = d.along * (d.width + 1) + d.across * 0.3f + Vector3{0, 3, 0};
            box.size = {std::fabs(box.size.x), box.size.y, std::fabs(box.size.z)};
            box.isStatic = true;
        }
    });
}

struct StuckCase {
    const char* name;
    std::vector<std::string> modes;
    void (*scenes)(Engine&);
    std::vector<std::string> says;  // each in the stuck message
};

void PrintTo(const StuckCase& c, std::ostream* os) {
    *os << c.name;
}

class AutoplayStuckTest : public ::testing::TestWithParam<StuckCase> {};

TEST_P(AutoplayStuckTest, StopsAndNamesWhere) {
    const StuckCase& c = GetParam();
    StoreDir dir("");
    bot::AutoplayOptions options;
    options.modes = c.modes;
    options.dataDir = dir.path();
    if (c.scenes) options.registerScenes = c.scenes;
    const bot::AutoplayResult result = bot::Autoplay(options);
    EXPECT_EQ(result.exitCode, 1);
    for (const std::string& s : c.says)
        EXPECT_NE(result.stuck.find(s), std::string::npos)
            << "no \"" << s << "\" in: " << result.stuck;
    for (const bot::LevelRecord& r : result.levels)
        EXPECT_FALSE(r.completed) << r.mode << " " << r.level;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoplayStuckTest,
    ::testing::Values(StuckCase{"wall_across_the_only_door",
                                {modes::NewIsComming},
                                WalledInBedroom,
                                {"NewIsComming level 1", "objective 2 \"Wake up the kids.\"",
                                 "no way on foot"}},
                      StuckCase{"locked_mode_without_adverts",
                                {modes::Angel},
                                nullptr,
                                {"the mode Angel is locked and adverts are off"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace momsim
