/*
 * Checks the doors, changing points and openable props of the game scene as it is really built.
 * The shared setup loads the scene, sends the player far off and pairs each doorway with the door
 * object standing at its centre. From that list one test compares trigger volumes with other
 * colliders and another drives the leaves and measures the gap they leave; the last reads the
 * level arrays and props. Leaves move over time, so each opening or closing is followed by 40
 * frames before anything is measured.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/prefs_keys.h"
#include "level/door.h"
#include "level/door_mechanism.h"
#include "level/dress_select.h"
#include "level/game_manager.h"
#include "level/level_manager.h"
#include "level/objective_handler.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/tween.h"
#include "scenes/places.h"
#include "scenes/scenes.h"
#include "world/openable_prop.h"

namespace momsim {
namespace {

constexpr float kPlayerWidth = 0.8f;

// Climbs from the object itself through its parents, so a collider deep inside a rig counts too. A
// null start gives false.
bool UnderDoor(const GameObject* g) {
    for (; g; g = g->parent())
        if (g->GetComponent<Door>() || g->GetComponent<DoorMechanism>()) return true;
    return false;
}

// The door rigs as the game scene builds them, with the doorway each closes.
class PlacedDoors : public ::testing::Test {
protected:
    void SetUp() override {
        scenes::RegisterAll(engine);
        ASSERT_TRUE(engine.LoadSceneNow(scene_names::MainGame));
        engine.Step();
        // Out of every door's way (before a level she stands in the hall by a door).
        ASSERT_TRUE(GameManager::instance && GameManager::instance->currentPlayer);
        GameManager::instance->currentPlayer->transform.SetPosition({0, 0, 1000});
        // Lets leaves that moved while she stood near a door come to rest before the tests measure
        // them.
        engine.RunFrames(40);
        for (const scenes::DoorRow& row : scenes::Doors()) {
            const scenes::Doorway d = scenes::DoorwayOf(row);
            GameObject* rig = nullptr;
            if (GameObject* doors = engine.FindByPath("Places/Doors"))
                for (const auto& child : doors->children())
                    if (child && Vector3::Distance(child->transform.position(), d.center) < 1e-3f)
                        rig = child.get();
            // A doorway with no match is kept with a null rig, so the first test can tell a
            // missing door from the open arch; later loops have to skip it.
            rigs.push_back({row, d, rig});
        }
    }
    // The pointers belong to the engine's objects. ClearWidth gathers them afresh on each call,
    // while the volume test can reuse one list because it runs no frames.
    std::vector<Collider*> Colliders() const {
        std::vector<Collider*> all;
        for (GameObject* g : engine.AllObjects())
            for (const auto& c : g->components())
                if (auto* col = dynamic_cast<Collider*>(c.get())) all.push_back(col);
        return all;
    }
    // How much of the doorway stays clear where the two walls meet, with the leaves as they
    // stand now.
    float ClearWidth(const scenes::Doorway& d, GameObject& rig) const {
        const float half = d.width / 2;
        std::vector<std::pair<float, float>> taken;
        for (const Collider* c : Colliders()) {
            if (c->isTrigger || !UnderDoor(&c->gameObject())) continue;
            const GameObject* g = &c->gameObject();
            bool ofRig = false;
            for (; g; g = g->parent())
                if (g == &rig) ofRig = true;
            if (!ofRig) continue;
            const Bounds b = c->bounds();
            // Two opposite corners give the box's full reach as long as the doorway's axes run
            // parallel to the world's. The min and max are needed because an axis pointing the
            // negative way swaps the corners.
            const Vector3 lo = b.min - d.center, hi = b.max - d.center;
            const float acrossLo = std::min(Vector3::Dot(lo, d.across), Vector3::Dot(hi, d.across));
            const float acrossHi = std::max(Vector3::Dot(lo, d.across), Vector3::Dot(hi, d.across));
            // Only boxes reaching into the strip one wall thickness either side of the centre
            // plane narrow the way. A leaf partly in the strip counts with its whole extent along
            // the wall.
            if (acrossHi < -scenes::kWallThickness || acrossLo > scenes::kWallThickness) continue;
            const float a = Vector3::Dot(lo, d.along), z = Vector3::Dot(hi, d.along);
            taken.emplace_back(std::max(-half, std::min(a, z)), std::min(half, std::max(a, z)));
        }
        // Sorting by start lets one sweep find the widest gap. With half = 0.6 and a single leaf
        // from -0.6 to -0.5, the gap before it is 0, at moves to -0.5, and the return line gives
        // 0.6 + 0.5 = 1.1.
        std::sort(taken.begin(), taken.end());
        float best = 0, at = -half;
        for (auto [from, to] : taken) {
            best = std::max(best, from - at);
            at = std::max(at, to);
        }
        return std::max(best, half - at);
    }

    struct Rig {
        scenes::DoorRow row;
        scenes::Doorway doorway;
        GameObject* rig;
    };
    Engine engine;
    std::vector<Rig> rigs;
};

// Every doorway but the open arch has a door, and its volumes touch no wall, floor, furniture,
// prop or other door: any collider would open it.
TEST_F(PlacedDoors, EveryDoorwayHasADoorWhoseVolumesTouchNothing) {
    const std::vector<Collider*> all = Colliders();
    for (const Rig& r : rigs) {
        const bool arch =
            r.row.a == scenes::RoomId::livingRoom && r.row.b == scenes::RoomId::kitchen;
        SCOPED_TRACE(scenes::FindRoom(r.row.a)->name + std::string(" - ") +
                     scenes::FindRoom(r.row.b)->name);
        // Fails both ways: for a doorway whose door is missing and for an arch that has one.
        ASSERT_EQ(r.rig != nullptr, !arch);
        if (!r.rig) continue;
        int volumes = 0;
        for (Collider* v : all) {
            bool inRig = false;
            for (const GameObject* g = &v->gameObject(); g; g = g->parent())
                if (g == r.rig) inRig = true;
            if (!v->isTrigger || !inRig) continue;
            ++volumes;
            for (Collider* other : all) {
                if (other == v || &other->gameObject() == &v->gameObject()) continue;
                // Solid parts of any door are passed over, but triggers of other doors, and those
                // on other objects of this rig, still count.
                if (!other->isTrigger && UnderDoor(&other->gameObject())) continue;  // leaves
                // Level checkpoints and carried items come and go with their levels.
                if (other->gameObject().GetComponentInParent<LevelManager>() ||
                    other->gameObject().tag == "Player" ||
                    (other->gameObject().parent() && other->gameObject().parent()->tag == "Player"))
                    continue;
                EXPECT_FALSE(v->Overlaps(*other)) << other->gameObject().path();
            }
        }
        // Without this a rig with no trigger would pass, as there would be nothing to compare.
        EXPECT_GE(volumes, 1);
    }
}

// Opened from either side, the leaves swing away from her (or slide aside) and leave room to
// pass.
TEST_F(PlacedDoors, OpenLeavesTurnAwayFromTheOpenerAndLeaveTheWayClear) {
    for (const Rig& r : rigs) {
        if (!r.rig) continue;
        SCOPED_TRACE(r.rig->name);
        for (float side : {-1.0f, 1.0f}) {
            const Vector3 opener = r.doorway.center + r.doorway.across * side;
            std::vector<Door*> leaves;
            for (const auto& child : r.rig->children())
                if (Door* door = child ? child->GetComponent<Door>() : nullptr)
                    leaves.push_back(door);
            // A rig with a mechanism is driven by its two tweens instead of Door::Open. Each is
            // played back before the next starts, so both open from shut, and the break skips the
            // second side because this pass covers both directions.
            if (auto* mechanism = r.rig->GetComponent<DoorMechanism>()) {
                for (const char* id : {"OpenFromOutside", "OpenFromInside"})
                    for (const auto& c : mechanism->doorObject->components())
                        if (auto* t = dynamic_cast<Tween*>(c.get()); t && t->id == id) {
                            t->PlayForward();
                            engine.RunFrames(40);
                            EXPECT_GE(ClearWidth(r.doorway, *r.rig), kPlayerWidth + 0.1f) << id;
                            t->PlayBackward();
                            engine.RunFrames(40);
                        }
                break;
            }
            // On the second side this also shows that the earlier Close brought the leaves back.
            EXPECT_LT(ClearWidth(r.doorway, *r.rig), 0.1f) << "shut, it fills the doorway";
            for (Door* d : leaves)
                d->Open(opener);
            engine.RunFrames(40);
            EXPECT_GE(ClearWidth(r.doorway, *r.rig), kPlayerWidth + 0.1f);
            for (Door* d : leaves) {
                if (!d->IsRotatingDoor) continue;
                const Vector3 panel = d->gameObject().FindChild("Panel")->transform.position();
                // Multiplying by side lets one check serve both directions: an opener at +1 needs
                // the panel below -0.5 across the doorway, one at -1 needs it above 0.5.
                EXPECT_LT(Vector3::Dot(panel - r.doorway.center, r.doorway.across) * side, -0.5f)
                    << "it swings away from the opener";
            }
            for (Door* d : leaves)
                d->Close();
            engine.RunFrames(40);
        }
    }
}

// The outfit-change entries have their changing point under the checkpoint, so it counts only
// while that entry is current; the props measure their reach from every player rig.
TEST_F(PlacedDoors, ChangingPointsSitUnderTheOutfitChangeCheckpoints) {
    GameManager* gm = GameManager::instance.get();
    ASSERT_NE(gm, nullptr);
    int points = 0;
    for (const auto* levels : {&gm->LevelArray, &gm->LevelArray1, &gm->LevelArray2})
        for (const Ref<LevelManager>& level : *levels)
            for (const LevelManager::Objectives& e : level->levelObjectives) {
                auto* h = e.Objective->GetComponent<ObjectiveHandler>();
                GameObject* point = e.Objective->FindChild("ChangingPoint");
                // Holds in both directions: a ClothSelect entry must have the point and other
                // entries must not.
                EXPECT_EQ(point != nullptr,
                          h->currentObjective == ObjectiveHandler::objectiveType::ClothSelect);
                if (!point) continue;
                ++points;
                EXPECT_NE(point->GetComponent<DressSelect>(), nullptr);
                EXPECT_TRUE(point->tag == keys::DressOne || point->tag == keys::DressTwo);
            }
    // Counted over the three level arrays together, which also keeps the checks above from passing
    // with no point found.
    EXPECT_EQ(points, 2);
    for (const char* path :
         {"Places/Props/Curtains", "Places/Props/Stretcher", "Places/Props/SupplyCupboard"}) {
        GameObject* g = engine.FindByPath(path);
        ASSERT_NE(g, nullptr) << path;
        auto* prop = g->GetComponent<OpenableProp>();
        ASSERT_NE(prop, nullptr) << path;
        // An outfit missing from the list would leave the prop with no active rig to measure from
        // while she wears it.
        EXPECT_EQ(prop->player.size(), gm->motherClothes.size() + gm->nurseClothes.size());
    }
}

}  // namespace
}  // namespace momsim
