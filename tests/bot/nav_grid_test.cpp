#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "bot/nav_grid.h"

#include "level/door.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace momsim::bot {
namespace {

Bounds Box(float x0, float z0, float x1, float z1) {
    return {{x0, 0, z0}, {x1, 3, z1}};
}

// A 10 by 10 m floor with the given walls, grown by `radius`.
NavGrid Floor(const std::vector<Bounds>& walls, float radius = 0.4f) {
    NavGrid grid;
    grid.Reset(0, 0, 10, 10);
    grid.AddFloor({{0, -0.2f, 0}, {10, 0, 10}});
    grid.SetRadius(radius);
    for (const Bounds& w : walls)
        grid.Block(w);
    return grid;
}

struct RouteCase {
    const char* name;
    std::vector<Bounds> walls;
    Vector3 from;
    bool reachable;
    int budget = 0;  // a search with one gives up on a way that takes too long to find
};

void PrintTo(const RouteCase& c, std::ostream* os) {
    *os << c.name;
}

class NavGridRouteTest : public ::testing::TestWithParam<RouteCase> {};

// A 10 by 10 floor; the goal is a square in its far corner. A route is a list of turning points;
// every straight leg between them stays on free floor and the last one is inside the goal.
TEST_P(NavGridRouteTest, FindsAWayOnFreeFloorOrNone) {
    const RouteCase& c = GetParam();
    NavGrid grid = Floor(c.walls);
    const Bounds goal = Box(8, 8, 9.5f, 9.5f);
    const std::vector<Vector3> route = grid.Route(c.from, goal, c.budget);
    ASSERT_EQ(!route.empty(), c.reachable);
    if (route.empty()) return;
    const Vector3 end = route.back();
    EXPECT_TRUE(end.x >= goal.min.x && end.x <= goal.max.x && end.z >= goal.min.z &&
                end.z <= goal.max.z);
    // Finely: a slanted leg must not clip the corner of a box it passes.
    for (size_t i = 1; i < route.size(); ++i)
        for (int s = 0; s <= 200; ++s) {
            const Vector3 p = route[i - 1] + (route[i] - route[i - 1]) * (s / 200.0f);
            EXPECT_TRUE(grid.Walkable(p))
                << "leg " << i << " leaves the floor at " << p.x << ", " << p.z;
        }
}

// A wall across the middle at z 5, with a gap from x 6 to 8 unless it is whole.
const std::vector<Bounds> kWallWithGap = {Box(0, 4.9f, 6, 5.1f), Box(8, 4.9f, 10, 5.1f)};
const std::vector<Bounds> kWholeWall = {Box(0, 4.9f, 10, 5.1f)};

INSTANTIATE_TEST_SUITE_P(
    Cases, NavGridRouteTest,
    ::testing::Values(RouteCase{"open_floor", {}, {1, 0, 1}, true},
                      RouteCase{"through_the_gap", kWallWithGap, {1, 0, 1}, true},
                      RouteCase{"wall_without_gap", kWholeWall, {1, 0, 1}, false},
                      // Standing against a table: the walk starts from the free floor beside it.
                      RouteCase{"start_by_furniture", {Box(0.8f, 1.2f, 2, 2)}, {1.2f, 0, 1}, true},
                      RouteCase{"goal_walled_in",
                                {Box(7.5f, 7.5f, 10, 7.7f), Box(7.5f, 7.5f, 7.7f, 10)},
                                {1, 0, 1},
                                false},
                      // Slanted legs that pass close by the corners of boxes.
                      RouteCase{"round_a_pillar", {Box(3.5f, 3.5f, 5.5f, 5.5f)}, {1, 0, 1}, true},
                      RouteCase{"between_pillars",
                                {Box(2, 5.2f, 4.3f, 6.1f), Box(5.3f, 1.7f, 6.2f, 4.1f),
                                 Box(6.4f, 6.9f, 7.1f, 7.4f)},
                                {1, 0, 1.3f},
                                true},
                      RouteCase{"through_the_gap_on_a_budget", kWallWithGap, {1, 0, 1}, true, 100},
                      RouteCase{"walled_in_on_a_budget",
                                {Box(7.5f, 7.5f, 10, 7.7f), Box(7.5f, 7.5f, 7.7f, 10)},
                                {1, 0, 1},
                                false,
                                100}),
    [](const auto& info) { return std::string(info.param.name); });

// Grids that share their search scratch, searched in turn, each find the way they find alone:
// no search reads what another grid's search left in it, nor one of a grid of another size.
TEST(NavGrid, GridsSharingScratchRouteAsEachAlone) {
    const Bounds goal = Box(8, 8, 9.5f, 9.5f);
    NavGrid wide;
    wide.Reset(0, 0, 14, 10);
    wide.AddFloor({{0, -0.2f, 0}, {14, 0, 10}});
    wide.SetRadius(0.4f);
    wide.Block(Box(0, 4.9f, 7, 5.1f));
    const std::vector<NavGrid> alone = {Floor({}), Floor(kWallWithGap), Floor(kWholeWall), wide,
                                        Floor({Box(3.5f, 3.5f, 5.5f, 5.5f)})};
    std::vector<NavGrid> sharing = alone;
    for (NavGrid& g : sharing)
        g.ShareScratch(sharing.front());
    const Vector3 starts[] = {{1, 0, 1}, {2, 0, 0.5f}, {0.5f, 0, 3}};
    for (const Vector3& from : starts)
        for (size_t k = 0; k < alone.size(); ++k) {
            NavGrid own = alone[k];
            own.ShareScratch(NavGrid());
            EXPECT_EQ(sharing[k].Route(from, goal), own.Route(from, goal))
                << "grid " << k << " from " << from.x << ", " << from.z;
        }
}

// Single cells blocked along a diagonal from one side of the floor to the other: each touches
// the next only at a corner, and no step may cut a corner, so there is no way across.
TEST(NavGrid, CellsTouchingAtCornersShutTheWay) {
    NavGrid grid = Floor({}, 0);
    const int n = grid.width();
    for (int i = 0; i < n; ++i) {
        const float x = (static_cast<float>(i) + 0.5f) * NavGrid::kCell;
        const float z = (static_cast<float>(n - 1 - i) + 0.5f) * NavGrid::kCell;
        grid.Block(Box(x - 0.05f, z - 0.05f, x + 0.05f, z + 0.05f));
    }
    EXPECT_TRUE(grid.Route({1, 0, 1}, Box(8, 8, 9.5f, 9.5f)).empty());
    EXPECT_FALSE(grid.Route({1, 0, 1}, Box(2, 2, 3, 3)).empty());
}

// Round a cup whose mouth faces away, and through a gap: the walk is about as short as the
// straight lines round the corners, not a wander over the floor.
TEST(NavGrid, TheWayTakenIsTheShortOne) {
    struct Case {
        const char* name;
        std::vector<Bounds> walls;
        Bounds goal;
        float longest;
    };
    const Case cases[] = {
        {"gap", kWallWithGap, Box(8, 8, 9.5f, 9.5f), 11.0f},
        {"cup",
         {Box(3, 3, 7, 3.2f), Box(3, 3, 3.2f, 7), Box(6.8f, 3, 7, 7)},
         Box(4.5f, 4.5f, 5.5f, 5.5f),
         12.5f},
    };
    for (const Case& c : cases) {
        NavGrid grid = Floor(c.walls);
        const std::vector<Vector3> route = grid.Route({5, 0, 1}, c.goal);
        ASSERT_FALSE(route.empty()) << c.name;
        float length = 0;
        Vector3 prev{5, 0, 1};
        for (const Vector3& p : route) {
            length += (p - prev).magnitude();
            prev = p;
        }
        EXPECT_LT(length, c.longest) << c.name;
    }
}

// The way through a gap keeps to the gap, not through the wall beside it.
TEST(NavGrid, AWayThroughAGapCrossesTheWallInsideIt) {
    NavGrid grid = Floor(kWallWithGap);
    const std::vector<Vector3> route = grid.Route({1, 0, 1}, Box(1, 8, 2, 9));
    ASSERT_FALSE(route.empty());
    Vector3 prev{1, 0, 1};
    bool crossed = false;
    for (const Vector3& p : route) {
        if ((prev.z - 5) * (p.z - 5) <= 0) {
            const float t = (5 - prev.z) / (p.z - prev.z);
            const float x = prev.x + (p.x - prev.x) * t;
            EXPECT_GT(x, 6.4f);
            EXPECT_LT(x, 7.6f);
            crossed = true;
        }
        prev = p;
    }
    EXPECT_TRUE(crossed);
}

// A floor of 10 by 10 m in a running engine, cut in two at z 5 by a wall with a doorway from
// x 6 to 8 that a door leaf fills; she stands in the near half.
class NavGridBuildTest : public ::testing::Test {
protected:
    NavGridBuildTest() {
        Solid(nullptr, "Floor", {5, -0.1f, 5}, {10, 0.2f, 10});
        wall_ = &Solid(nullptr, "WallLeft", {3, 1, 5}, {6, 2, 0.2f});
        Solid(nullptr, "WallRight", {9, 1, 5}, {2, 2, 0.2f});
        GameObject& hinge = engine_.CreateObject("Hinge");
        hinge.transform.SetPosition({6, 0, 5});
        door_ = &hinge.AddComponent<Door>();
        Solid(&hinge, "Leaf", {7, 1, 5}, {2, 2, 0.1f});
        walker_ = &engine_.CreateObject("Walker");
        walker_->transform.SetPosition({2, 0, 2});
        carried_ = &Solid(walker_, "Box", {2, 1, 2}, {0.6f, 0.6f, 0.6f});
        // A row of crates along the far wall, put out all at once later.
        crates_ = &engine_.CreateObject("Crates");
        for (int i = 0; i < 12; ++i)
            Solid(crates_, "Crate", {0.5f + 0.8f * static_cast<float>(i), 0.5f, 9.3f},
                  {0.5f, 1, 0.5f});
        crates_->SetActive(false);
        engine_.ActivatePending();
    }
    GameObject& Solid(GameObject* parent, const char* name, Vector3 at, Vector3 size) {
        GameObject& g = engine_.CreateObject(name, parent);
        g.transform.SetPosition(at);
        g.AddComponent<Collider>().size = size;
        return g;
    }
    bool ReachesFarSide() { return !grid_.Route({2, 0, 1}, Box(6.5f, 8, 7.5f, 9)).empty(); }
    void Build(bool throughDoors = false) { grid_.Build(engine_, walker_, 0.3f, throughDoors); }

    Engine engine_;
    NavGrid grid_;
    GameObject* wall_ = nullptr;
    GameObject* walker_ = nullptr;
    GameObject* carried_ = nullptr;
    GameObject* crates_ = nullptr;
    Door* door_ = nullptr;
};

// What the grid says follows what stands there at each build: a closed leaf swings away as she
// comes, an open one is in the way unless doors are left out, a box she carries goes with her,
// and a wall or box that goes or comes frees or shuts its cells.
TEST_F(NavGridBuildTest, EachBuildShowsWhatStandsThereNow) {
    Build();
    EXPECT_FALSE(grid_.Walkable({3, 0, 5})) << "the wall";
    EXPECT_TRUE(grid_.Walkable({2, 0, 2})) << "the box she carries";
    EXPECT_TRUE(ReachesFarSide()) << "through the closed door";

    door_->Open({7, 0, 4});
    Build();
    EXPECT_FALSE(ReachesFarSide()) << "the open leaf in the doorway";
    Build(true);
    EXPECT_TRUE(ReachesFarSide()) << "doors left out";

    door_->Close();
    carried_->SetParent(nullptr);
    Build();
    EXPECT_TRUE(ReachesFarSide()) << "the door closed again";
    const Vector3 down = carried_->transform.position();
    EXPECT_FALSE(grid_.Walkable(down)) << "the box she put down";

    carried_->SetActive(false);
    wall_->SetActive(false);
    door_->Open({7, 0, 4});
    Build();
    EXPECT_TRUE(grid_.Walkable(down)) << "the box put away";
    EXPECT_TRUE(grid_.Walkable({3, 0, 5})) << "the wall taken down";
    EXPECT_TRUE(ReachesFarSide()) << "round the open leaf where the wall was";

    crates_->SetActive(true);
    Build();
    EXPECT_FALSE(grid_.Walkable({4.5f, 0, 9.3f})) << "the crates put out";
    EXPECT_TRUE(grid_.Walkable({4.5f, 0, 8.3f})) << "in front of the crates";
    crates_->SetActive(false);
    Build();
    EXPECT_TRUE(grid_.Walkable({4.5f, 0, 9.3f})) << "the crates taken in";
}

}  // namespace
}  // namespace momsim::bot
