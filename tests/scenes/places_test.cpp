/*
 * Loads the main game scene into a fresh engine for each test and checks what was built against
 * the tables of rooms, furniture and level steps. Plan and furniture are checked by arithmetic on
 * the rows and by looking up the built objects. For walking, the box colliders that count for one
 * level are drawn into a grid, its free cells are grouped into connected areas, and a spawn point
 * and a checkpoint must fall in the same area. The grid gives areas only after all boxes have been
 * added and Label has run.
 */
#include "scenes/places.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "core/prefs_keys.h"
#include "level/door.h"
#include "level/door_mechanism.h"
#include "level/game_manager.h"
#include "level/level_manager.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/visual.h"
#include "scenes/level_builder.h"
#include "scenes/scenes.h"
#include "world/player_movement.h"

namespace momsim::scenes_test {
namespace {

using scenes::RoomId;
using scenes::RoomRow;

constexpr float kRadius = 0.4f;  // the player's half width
constexpr float kHeight = 1.8f;  // and height
constexpr float kCell = 0.1f;    // the walking grid

// Ties a table of steps to the GameManager list of levels it describes. The walking test matches
// the two purely by order, so a row function paired with the wrong list would compare unrelated
// levels.
struct Mode {
    const char* name;
    std::span<const scenes::StepRow> (*rows)();
    std::vector<Ref<LevelManager>> GameManager::*levels;
};

const Mode kModes[] = {
    {"NewIsComming", scenes::NewIsCommingLevels, &GameManager::LevelArray},
    {"GoodNews", scenes::GoodNewsLevels, &GameManager::LevelArray1},
    {"Angel", scenes::AngelLevels, &GameManager::LevelArray2},
};

// The margin shrinks the room on all four sides and height is ignored. In a room from x 0 to 4, a
// margin of 0.5 accepts x from 0.5 to 3.5, ends included.
bool Inside(const RoomRow& room, const Vector3& p, float margin) {
    return p.x >= room.x0 + margin && p.x <= room.x1 - margin && p.z >= room.z0 + margin &&
           p.z <= room.z1 - margin;
}

// Where the player can stand: a grid over the whole plan, a cell free when her footprint there
// has floor under it and touches no solid box between her feet and her head.
class WalkGrid {
public:
    // Takes the rectangle around all rooms as the extent. Gaps between rooms get cells too, but
    // they stay closed because no floor is ever marked there.
    WalkGrid() {
        for (const RoomRow& r : scenes::Rooms()) {
            x0_ = std::min(x0_, r.x0), z0_ = std::min(z0_, r.z0);
            x1_ = std::max(x1_, r.x1), z1_ = std::max(z1_, r.z1);
        }
        // Rounded up, so a last strip narrower than a cell still gets a cell of its own.
        nx_ = static_cast<int>(std::ceil((x1_ - x0_) / kCell));
        nz_ = static_cast<int>(std::ceil((z1_ - z0_) / kCell));
        floor_.assign(static_cast<size_t>(nx_ * nz_), false);
        blocked_.assign(static_cast<size_t>(nx_ * nz_), false);
    }

    // A box whose top lies within 1 mm of height 0 counts as floor, and other boxes are obstacles.
    // Boxes may come in any order, since floor and obstacles are kept in separate maps and only
    // combined in Open.
    void Add(const Bounds& b) {
        const bool isFloor = std::fabs(b.max.y) < 1e-3f;
        // Leaves out what she steps over or walks under: a box reaching up to 0.01 or less, or one
        // starting at 1.8 or higher. A lintel from 2.0 up is ignored, while a shelf from 1.7 to
        // 2.0 blocks her.
        if (!isFloor && (b.max.y <= 0.01f || b.min.y >= kHeight)) return;
        // Cells whose footprint overlaps the box (touching is not overlapping).
        const float grow = isFloor ? 0 : kRadius;
        for (int i = Index(b.min.x - grow, x0_); i <= Index(b.max.x + grow, x0_); ++i)
            for (int k = Index(b.min.z - grow, z0_); k <= Index(b.max.z + grow, z0_); ++k) {
                // A box may reach past the plan, and growing it by her half width can do so too,
                // so cells off the grid are skipped.
                if (i < 0 || k < 0 || i >= nx_ || k >= nz_) continue;
                const float cx = Center(i, x0_), cz = Center(k, z0_);
                // Floor needs only the cell's centre above it, while an obstacle is tested against
                // her whole square footprint. With the grid's origin at 0, a cupboard from x 1.0
                // to 2.0 blocks the centres from 0.65 to 2.35. At 0.55 her side reaches 0.95 and
                // is clear. The 1e-4 slack keeps rounding from turning a touch into an overlap.
                if (isFloor) {
                    if (cx >= b.min.x && cx <= b.max.x && cz >= b.min.z && cz <= b.max.z)
                        floor_[Cell(i, k)] = true;
                } else if (cx - kRadius < b.max.x - 1e-4f && cx + kRadius > b.min.x + 1e-4f &&
                           cz - kRadius < b.max.z - 1e-4f && cz + kRadius > b.min.z + 1e-4f) {
                    blocked_[Cell(i, k)] = true;
                }
            }
    }

    // A point gets the answer of the cell it falls in, which was worked out for the cell's centre,
    // up to 0.05 away along each axis. Points off the plan are not free.
    bool Free(const Vector3& p) const {
        int i = Index(p.x, x0_), k = Index(p.z, z0_);
        return i >= 0 && k >= 0 && i < nx_ && k < nz_ && Open(Cell(i, k));
    }

    // Connected areas of free cells, by 4-neighbour flood fill.
    void Label() {
        // -1 marks a cell not reached yet and remains on closed cells. Boxes added after this do
        // not change the labels, so Label has to come last.
        label_.assign(floor_.size(), -1);
        int next = 0;
        for (size_t start = 0; start < label_.size(); ++start) {
            if (!Open(start) || label_[start] >= 0) continue;
            std::deque<size_t> todo{start};
            // A cell is labelled when it is queued, not when it is taken out, so no cell enters
            // the queue twice.
            label_[start] = next;
            while (!todo.empty()) {
                size_t c = todo.front();
                todo.pop_front();
                // Undoes Cell: with 50 cells in a row, cell 103 is i = 3, k = 2.
                const int i = static_cast<int>(c) % nx_, k = static_cast<int>(c) / nx_;
                // Diagonal steps are left out, so two free cells that meet only at a corner do not
                // join their areas.
                const int di[] = {1, -1, 0, 0}, dk[] = {0, 0, 1, -1};
                for (int d = 0; d < 4; ++d) {
                    int ni = i + di[d], nk = k + dk[d];
                    if (ni < 0 || nk < 0 || ni >= nx_ || nk >= nz_) continue;
                    size_t n = Cell(ni, nk);
                    if (Open(n) && label_[n] < 0) {
                        label_[n] = next;
                        todo.push_back(n);
                    }
                }
            }
            ++next;
        }
    }
    // Returns -1 for any spot where she cannot stand. Two such spots compare equal, so a caller
    // must also check that the area is not negative.
    int AreaOf(const Vector3& p) const {
        return Free(p) ? label_[Cell(Index(p.x, x0_), Index(p.z, z0_))] : -1;
    }

private:
    static int Index(float v, float origin) {
        // Rounds down instead of cutting off the fraction: 0.05 before the origin gives -1, which
        // callers reject, where a plain cast would give cell 0.
        return static_cast<int>(std::floor((v - origin) / kCell));
    }
    static float Center(int i, float origin) {
        return origin + (static_cast<float>(i) + 0.5f) * kCell;
    }
    size_t Cell(int i, int k) const { return static_cast<size_t>(k * nx_ + i); }
    bool Open(size_t c) const { return floor_[c] && !blocked_[c]; }

    // The extremes start inside out, so the first room replaces all four.
    float x0_ = 1e9f, z0_ = 1e9f, x1_ = -1e9f, z1_ = -1e9f;
    int nx_ = 0, nz_ = 0;
    std::vector<bool> floor_, blocked_;
    std::vector<int> label_;
};

// Looks at the object itself and then up through its parents. Her own colliders must not block the
// place where she happens to stand.
bool WithinPlayer(const GameObject* g) {
    for (; g; g = g->parent())
        if (g->tag == "Player") return true;
    return false;
}

// Door leaves open as she comes, so they stand in no one's way (the props tests check that an
// open leaf leaves its doorway clear).
bool WithinDoorLeaf(const GameObject* g) {
    // An object belongs to a leaf if it or an ancestor has a Door, or is a direct child of an
    // object with a DoorMechanism. Boxes on the mechanism's own object are not exempted by that
    // second rule, so a frame there still blocks.
    for (; g; g = g->parent())
        if (g->GetComponent<Door>() || (g->parent() && g->parent()->GetComponent<DoorMechanism>()))
            return true;
    return false;
}

class Places : public ::testing::Test {
protected:
    // The scenes are registered first because the load goes by name. A failed ASSERT here keeps
    // the test body from running, so the tests can use gm without checking it.
    void SetUp() override {
        scenes::RegisterAll(engine);
        ASSERT_TRUE(engine.LoadSceneNow(scene_names::MainGame));
        gm = GameManager::instance.get();
        ASSERT_NE(gm, nullptr);
    }
    // The places' solid boxes and those of one level's props, whether or not it is playing.
    WalkGrid GridFor(const GameObject& level) {
        WalkGrid grid;
        for (const GameObject* owner : engine.AllObjects())
            for (const auto& component : owner->components()) {
                const auto* c = dynamic_cast<const Collider*>(component.get());
                if (!c || c->isTrigger || c->shape != ColliderShape::Box || WithinPlayer(owner) ||
                    WithinDoorLeaf(owner))
                    continue;
                // Climbs the whole parent chain to see whose box this is. One under no
                // LevelManager belongs to the places and counts for every level, while one under
                // another level is dropped, since those props would block paths they have no part
                // in.
                bool ofLevel = false, ofAnyLevel = false;
                for (const GameObject* p = owner; p; p = p->parent()) {
                    if (p == &level) ofLevel = true;
                    if (p->GetComponent<LevelManager>()) ofAnyLevel = true;
                }
                if (ofAnyLevel && !ofLevel) continue;
                grid.Add(c->bounds());
            }
        grid.Label();
        return grid;
    }

    Engine engine;
    GameManager* gm = nullptr;
};

// The plan is sound: rooms do not overlap, and all the furniture stands inside its room.
TEST_F(Places, RoomsAndFurnitureFitThePlan) {
    auto rooms = scenes::Rooms();
    for (size_t a = 0; a < rooms.size(); ++a) {
        EXPECT_LT(rooms[a].x0, rooms[a].x1) << rooms[a].name;
        EXPECT_LT(rooms[a].z0, rooms[a].z1) << rooms[a].name;
        // Each pair is compared once. Being apart along one axis is enough, and a shared edge is
        // allowed: rooms ending and starting at x 4 do not overlap.
        for (size_t b = a + 1; b < rooms.size(); ++b) {
            const bool apart = rooms[a].x1 <= rooms[b].x0 || rooms[b].x1 <= rooms[a].x0 ||
                               rooms[a].z1 <= rooms[b].z0 || rooms[b].z1 <= rooms[a].z0;
            EXPECT_TRUE(apart) << rooms[a].name << " and " << rooms[b].name;
        }
    }
    for (const scenes::FurnitureRow& f : scenes::Furniture()) {
        const RoomRow* room = scenes::FindRoom(f.room);
        ASSERT_NE(room, nullptr) << f.name;
        // Furniture is placed by its centre, measured from the room's x0, z0 corner, so it is
        // compared with the room's size and not with plan coordinates. A piece 1 wide at x 2 spans
        // 1.5 to 2.5.
        const float w = room->x1 - room->x0, d = room->z1 - room->z0;
        EXPECT_TRUE(f.x - f.width / 2 >= scenes::kWallThickness &&
                    f.x + f.width / 2 <= w - scenes::kWallThickness &&
                    f.z - f.depth / 2 >= scenes::kWallThickness &&
                    f.z + f.depth / 2 <= d - scenes::kWallThickness)
            << f.name << " sticks out of " << room->name;
        // The path is put together from the table's own names, so renaming a place, room or piece
        // in only one of table and scene fails here.
        GameObject* built = engine.FindByPath(std::string("Places/") + room->place + "/" +
                                              room->name + "/" + f.name);
        ASSERT_NE(built, nullptr) << f.name;
        auto* look = built->GetComponent<Visual>();
        ASSERT_NE(look, nullptr) << f.name;
        EXPECT_EQ(built->GetComponent<Collider>() != nullptr, f.shape != VisualShape::Plane)
            << f.name << ": solid unless it is a marking on the floor";
    }
}

// Every checkpoint, prop and spawn point of every level stands in the room its row names, on
// clear floor, and she can walk from each spawn point to each checkpoint that follows it.
TEST_F(Places, EveryLevelStandsInItsRoomsAndCanBeWalked) {
    for (const Mode& mode : kModes) {
        auto rows = mode.rows();
        const auto& levels = gm->*mode.levels;
        // Runs on through all levels of the mode while i restarts with each level, so the table
        // must list its steps level by level in the order of levelObjectives.
        size_t row = 0;
        for (size_t l = 0; l < levels.size(); ++l) {
            ASSERT_TRUE(levels[l]);
            LevelManager& level = *levels[l];
            WalkGrid grid = GridFor(level.gameObject());
            // Forgotten at each new level, so the first entry of a level needs a spawn point of
            // its own. Later entries without one keep the area of the last spawn.
            int area = -1;
            for (size_t i = 0; i < level.levelObjectives.size(); ++i, ++row) {
                // Stops the test before a table that is too short is read past its end.
                ASSERT_LT(row, rows.size());
                const scenes::StepRow& r = rows[row];
                SCOPED_TRACE(std::string(mode.name) + " level " + std::to_string(l) + " entry " +
                             std::to_string(i) + " \"" + r.text + "\"");
                ASSERT_EQ(r.level, static_cast<int>(l));
                const LevelManager::Objectives& e = level.levelObjectives[i];
                const RoomRow* room = scenes::FindRoom(r.at.room);
                ASSERT_NE(room, nullptr);

                const Vector3 checkpoint = e.Objective->transform.position();
                EXPECT_TRUE(Inside(*room, checkpoint, scenes::kWallThickness + kRadius))
                    << "checkpoint outside " << room->name;
                EXPECT_TRUE(grid.Free(checkpoint)) << "checkpoint on a wall or furniture";
                // What she picks, works with or puts down is in the same room.
                for (const auto& child : e.Objective->parent()->children()) {
                    // The checkpoint has been checked already, and the spawn point may lie in a
                    // different room, named by spawnAt.
                    if (!child || child.get() == e.Objective.get() || child->name == "spawnPoint")
                        continue;
                    EXPECT_TRUE(Inside(*room, child->transform.position(), 0))
                        << child->name << " outside " << room->name;
                }

                if (e.spawnPoint) {
                    const RoomRow* spawnRoom = scenes::FindRoom(r.spawnAt.room);
                    ASSERT_NE(spawnRoom, nullptr);
                    const Vector3 spawn = e.spawnPoint->transform.position();
                    EXPECT_TRUE(Inside(*spawnRoom, spawn, scenes::kWallThickness + kRadius))
                        << "spawn point outside " << spawnRoom->name;
                    EXPECT_TRUE(grid.Free(spawn)) << "spawn point on a wall or furniture";
                    area = grid.AreaOf(spawn);
                }
                // Without this, a blocked spawn and a blocked checkpoint would both give -1 and
                // pass as connected.
                EXPECT_GE(area, 0);
                EXPECT_EQ(grid.AreaOf(checkpoint), area)
                    << "no way on foot from where she last appeared";
            }
        }
        // Rows left over here describe steps that no level contains.
        EXPECT_EQ(row, rows.size());
    }
}

// Each player rig is a figure with a walker; the player's camera is the eye of the follow rig.
TEST_F(Places, PlayersAreWalkingFiguresSeenThroughTheFollowCamera) {
    for (const Ref<GameObject>& rig : gm->motherClothes) {
        ASSERT_TRUE(rig);
        EXPECT_NE(rig->GetComponent<PlayerMovement>(), nullptr) << rig->name;
        for (const char* part : {"Body", "Head", "Nose"}) {
            GameObject* g = rig->FindChild(part);
            ASSERT_NE(g, nullptr) << rig->name << "/" << part;
            EXPECT_NE(g->GetComponent<Visual>(), nullptr);
        }
        // Local z is the rig's forward direction, so a positive offset puts the nose in front at
        // whatever angle the rig stands.
        EXPECT_GT(rig->FindChild("Nose")->transform.localPosition().z, 0) << "the nose faces ahead";
    }
    ASSERT_TRUE(gm->playerCamera);
    EXPECT_NE(gm->playerCamera->GetComponent<Camera>(), nullptr);
    ASSERT_TRUE(gm->virtualCamera);
    // Compares the references themselves: the follow rig has to move this very camera, not just
    // some object with a Camera.
    EXPECT_EQ(gm->virtualCamera->eye, gm->playerCamera);
}

}  // namespace
}  // namespace momsim::scenes_test
