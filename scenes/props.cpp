#include <cmath>
#include <string>
#include <vector>

#include "core/prefs_keys.h"
#include "level/door.h"
#include "level/door_mechanism.h"
#include "level/dress_select.h"
#include "level/level_manager.h"
#include "level/objective_handler.h"
#include "platform/animation.h"
#include "platform/check.h"
#include "platform/follow_camera.h"
#include "platform/physics.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/visual.h"
#include "scenes/places.h"
#include "scenes/props.h"
#include "scenes/scene_kit.h"
#include "world/fan.h"
#include "world/openable_prop.h"
#include "world/player_movement.h"
#include "world/scene_switch.h"
#include "world/timer_script.h"

namespace momsim::scenes {

using namespace kit;

namespace {

using enum RoomId;

// How a doorway is closed: a swinging leaf, two leaves swinging from both jambs, a sliding leaf,
// two leaves sliding apart, a leaf on its own tweens, or nothing (an open arch).
enum class DoorKind { swing, doubleSwing, slide, doubleSlide, tweened, none };

struct DoorPlan {
    RoomId a, b;  // as the doorway's row names them
    const char* name;
    DoorKind kind;
};

constexpr DoorPlan kDoorPlans[] = {
    {driveway, street, "DrivewayGate", DoorKind::doubleSwing},
    {driveway, hall, "FrontDoor", DoorKind::tweened},
    {hall, livingRoom, "LivingRoomDoor", DoorKind::swing},
    {hall, kitchen, "KitchenDoor", DoorKind::swing},
    {hall, bedroom, "BedroomDoor", DoorKind::swing},
    {hall, dressingRoom, "DressingRoomDoor", DoorKind::swing},
    {hall, childrensRoom, "ChildrensRoomDoor", DoorKind::swing},
    {livingRoom, kitchen, "KitchenArch", DoorKind::none},
    {street, shop, "ShopDoor", DoorKind::doubleSlide},
    {street, reception, "HospitalEntrance", DoorKind::doubleSwing},
    {reception, pharmacy, "PharmacyDoor", DoorKind::swing},
    {reception, corridor, "WardDoor", DoorKind::doubleSwing},
    {pharmacy, corridor, "PharmacyBackDoor", DoorKind::swing},
    {corridor, doctorsRoom, "DoctorsRoomDoor", DoorKind::swing},
    {corridor, radiology, "RadiologyDoor", DoorKind::slide},
    {corridor, nursery, "NurseryDoor", DoorKind::swing},
};

constexpr float kLeafThickness = 0.08f;
constexpr float kLeafHeight = 2.2f;  // indoors; a gate in a fence is as high as the fence
constexpr float kClearance = 0.02f;  // between a leaf and its jamb or its twin
// The trigger volume: this far into each room, inset from the jambs and lifted off the floor,
// so that it touches no wall, floor or furniture (any collider would open the door).
constexpr float kReachIn = 1.2f;
constexpr float kInset = 0.05f;
constexpr float kVolumeBottom = 0.05f, kVolumeTop = 2.4f;
constexpr float kApproach = 1.0f;  // the markers a script walks to, one per side
constexpr uint32_t kDoorWood = 0x9C6B3F, kGateWood = 0x7A5C3E, kWardDoor = 0xD0DCE4;

float Yaw(const Vector3& forward) {
    return std::atan2(forward.x, forward.z) * 180.0f / 3.14159265358979f;
}

// The leaf's board, `length` along the door's own -z (so it swings away from an opener) or
// centred when it slides.
GameObject& Panel(GameObject& hinge, float length, float height, uint32_t color, bool centred) {
    GameObject& panel = Child(hinge, "Panel");
    const Vector3 size{kLeafThickness, height, length};
    panel.transform.SetLocalPosition({0, height / 2, centred ? 0 : -length / 2});
    auto& look = panel.AddComponent<Visual>();
    look.size = size;
    look.color = Color::Hex(color);
    // It moves, so it is no promise to the physics step.
    panel.AddComponent<Collider>().size = size;
    return panel;
}

GameObject& Marker(GameObject& rig, const std::string& name, const Vector3& at) {
    GameObject& g = Child(rig, name);
    g.transform.SetPosition(at);
    return g;
}

Collider& Volume(GameObject& g, const Doorway& d, float from, float to) {
    auto& volume = g.AddComponent<Collider>();
    volume.isTrigger = true;
    volume.isStatic = true;  // the doorway stays where it is; only the leaves move
    const Vector3 mid = d.across * ((from + to) / 2);
    volume.center = {mid.x, (kVolumeBottom + kVolumeTop) / 2, mid.z};
    const float alongSize = d.width - 2 * kInset, acrossSize = to - from;
    const bool alongX = std::fabs(d.along.x) > 0.5f;
    volume.size = {alongX ? alongSize : acrossSize, kVolumeTop - kVolumeBottom,
                   alongX ? acrossSize : alongSize};
    return volume;
}

void BuildDoor(GameObject& doors, const DoorRow& row, const DoorPlan& plan) {
    const Doorway d = DoorwayOf(row);
    GameObject& rig = Child(doors, plan.name);
    rig.transform.SetPosition(d.center);
    const RoomRow* a = FindRoom(row.a);
    const RoomRow* b = FindRoom(row.b);
    Marker(rig, std::string("From") + a->name, d.center - d.across * kApproach);
    Marker(rig, std::string("From") + b->name, d.center + d.across * kApproach);
    const bool indoor = d.height > kLeafHeight;
    const float height = indoor ? kLeafHeight : d.height;
    const uint32_t color =
        !indoor                                                                      ? kGateWood
        : a->place == std::string("Hospital") || b->place == std::string("Hospital") ? kWardDoor
                                                                                     : kDoorWood;

    if (plan.kind == DoorKind::tweened) {
        // Opened through its tweens: swung into the house from outside, out of it from inside.
        auto& mechanism = rig.AddComponent<DoorMechanism>();
        mechanism.outsideCollider = &Volume(rig, d, -kReachIn, -0.25f);
        mechanism.insideCollider = &Volume(rig, d, 0.25f, kReachIn);
        GameObject& hinge = Child(rig, "doorObject");
        const Vector3 jamb = d.center - d.along * (d.width / 2);
        hinge.transform.SetPosition(jamb);
        const float yaw = Yaw(-d.along);
        hinge.transform.SetLocalRotation(Quaternion::Euler(0, yaw, 0));
        Panel(hinge, d.width - kClearance, height, color, false);
        // Turning by -90 swings the leaf to the door's right-hand side, into the house.
        const float inward =
            Vector3::Dot(Quaternion::Euler(0, yaw, 0) * Vector3::right(), d.across) > 0 ? -90.0f
                                                                                        : 90.0f;
        for (auto [id, turn] :
             {std::pair{"OpenFromOutside", inward}, {"OpenFromInside", -inward}}) {
            auto& tween = hinge.AddComponent<Tween>();
            tween.id = id;
            tween.property = TweenProperty::Rotation;
            tween.duration = 1;
            tween.ease = TweenEase::EaseInOut;
            tween.fromVector = {0, yaw, 0};
            tween.toVector = {0, yaw + turn, 0};
        }
        mechanism.doorObject = &hinge;
        return;
    }

    GameObject& volumeObject = Child(rig, "Volume");
    volumeObject.transform.SetPosition(d.center);
    Volume(volumeObject, d, -kReachIn, kReachIn);
    auto leaf = [&](const std::string& name, const Vector3& at, const Vector3& towards,
                    float length, bool sliding) {
        GameObject& hinge = Child(rig, name);
        hinge.transform.SetPosition(at);
        // A swinging leaf reaches along its own -z from the jamb; a sliding one lies along the
        // wall and travels `towards`.
        hinge.transform.SetRotation(Quaternion::Euler(0, Yaw(sliding ? d.along : -towards), 0));
        Panel(hinge, length, height, color, sliding);
        auto& door = hinge.AddComponent<Door>();
        door.IsRotatingDoor = !sliding;
        if (sliding) {
            door.SlideDirection = towards;
            door.SlideAmount = length;
        }
        volumeObject.AddComponent<DoorTrigger>().Door = &door;
    };
    const Vector3 low = d.center - d.along * (d.width / 2),
                  high = d.center + d.along * (d.width / 2);
    switch (plan.kind) {
        case DoorKind::swing:
            leaf("Leaf", low, d.along, d.width - kClearance, false);
            break;
        case DoorKind::doubleSwing:
            leaf(Indexed("Leaf", 0), low, d.along, d.width / 2 - kClearance, false);
            leaf(Indexed("Leaf", 1), high, -d.along, d.width / 2 - kClearance, false);
            break;
        case DoorKind::slide:
            leaf("Leaf", d.center, d.along, d.width - kClearance, true);
            break;
        case DoorKind::doubleSlide:
            leaf(Indexed("Leaf", 0), d.center - d.along * (d.width / 4), -d.along,
                 d.width / 2 - kClearance, true);
            leaf(Indexed("Leaf", 1), d.center + d.along * (d.width / 4), d.along,
                 d.width / 2 - kClearance, true);
            break;
        default:
            break;
    }
}

void BuildDoors(GameObject& places) {
    GameObject& doors = Child(places, "Doors");
    for (const DoorRow& row : Doors()) {
        const DoorPlan* plan = nullptr;
        for (const DoorPlan& p : kDoorPlans)
            if (p.a == row.a && p.b == row.b) plan = &p;
        MOMSIM_CHECK(plan, "every doorway of the plan says how it is closed");
        if (plan->kind != DoorKind::none) BuildDoor(doors, row, *plan);
    }
}

// ---- tap-to-open props

// A moving part of a prop: its look, and the tween that moves it on open (position or scale,
// local to the prop).
struct PartRow {
    const char* name;
    Vector3 at, size;
    VisualShape shape;
    uint32_t color;
    TweenProperty moves;  // Position: it slides to openTo on open; anything else stands
    Vector3 openTo;
};

struct PropRow {
    RoomId room;
    const char* name;
    OpenableProp::Kind kind;
    float x, z, heading;   // from the room's south-west corner; 0 faces north
    Vector3 tapSize;       // the collider a finger meets, centred above the floor
    const PartRow* parts;  // the moving and standing parts
    size_t partCount;
    // Where a script stands her out of reach across the room, local to the prop; none if zero.
    Vector3 across = {};
};

using enum VisualShape;

constexpr PartRow kCurtainParts[] = {
    {"Window", {0, 1.6f, 0.04f}, {1.8f, 1.4f, 0.02f}, Box, 0xCFE8F7, TweenProperty::Alpha, {}},
    {"CurtainLeft",
     {-0.45f, 1.5f, -0.02f},
     {0.9f, 2, 0.05f},
     Box,
     0xB03A48,
     TweenProperty::Position,
     {-0.8f, 1.5f, -0.02f}},
    {"CurtainRight",
     {0.45f, 1.5f, -0.02f},
     {0.9f, 2, 0.05f},
     Box,
     0xB03A48,
     TweenProperty::Position,
     {0.8f, 1.5f, -0.02f}},
};
constexpr PartRow kStretcherParts[] = {
    {"Frame", {0, 0.25f, 0}, {0.7f, 0.5f, 1.9f}, Box, 0x95A5A6, TweenProperty::Alpha, {}},
    {"Mattress",
     {0, 0.9f, 0},
     {0.8f, 0.15f, 2},
     Box,
     0xECF0F1,
     TweenProperty::Position,
     {0, 0.55f, 0}},
};
constexpr PartRow kCupboardParts[] = {
    {"Body", {0, 1, 0}, {1.6f, 2, 0.56f}, Box, 0xF4F6F7, TweenProperty::Alpha, {}},
    {"DoorLeft",
     {-0.4f, 1, -0.3f},
     {0.78f, 1.9f, 0.04f},
     Box,
     0xAED6F1,
     TweenProperty::Position,
     {-1.15f, 1, -0.7f}},
    {"DoorRight",
     {0.4f, 1, -0.3f},
     {0.78f, 1.9f, 0.04f},
     Box,
     0xAED6F1,
     TweenProperty::Position,
     {1.15f, 1, -0.7f}},
};

// A prop's back (its +z) is to the wall it stands against: heading 0 on a north wall, 90 on an
// east one. The curtains hang at the bedroom window and at a window of the reception, across the
// room from its door.
// clang-format off
constexpr PropRow kProps[] = {
    {bedroom, "Curtains", OpenableProp::Kind::curtain, 7, 6.78f, 0, {1.8f, 2, 0.12f},
     kCurtainParts, std::size(kCurtainParts)},
    {reception, "WardCurtains", OpenableProp::Kind::curtain, 15, 12.78f, 0, {1.8f, 2, 0.12f},
     kCurtainParts, std::size(kCurtainParts), {-12, 0, -12}},
    {reception, "Stretcher", OpenableProp::Kind::stretcher, 12, 10, 0, {0.8f, 1, 2},
     kStretcherParts, std::size(kStretcherParts)},
    {nursery, "SupplyCupboard", OpenableProp::Kind::doubleDoor, 11.42f, 4, 90, {1.6f, 2, 0.6f},
     kCupboardParts, std::size(kCupboardParts)},
};
// clang-format on

void BuildProp(GameObject& parent, const PropRow& row,
               const std::vector<Ref<GameObject>>& players) {
    GameObject& g = Child(parent, row.name);
    g.transform.SetPosition(WorldPoint({row.room, row.x, row.z}));
    g.transform.SetRotation(Quaternion::Euler(0, row.heading, 0));
    auto& tap = g.AddComponent<Collider>();
    tap.center = {0, row.tapSize.y / 2, 0};
    tap.size = row.tapSize;
    tap.isStatic = true;  // only its parts move, and they have no collider
    // Where a script stands her to reach it: two steps in front.
    Child(g, "Front").transform.SetLocalPosition({0, 0, -2});
    if (row.across.magnitude() > 0) Child(g, "Across").transform.SetLocalPosition(row.across);
    auto& prop = g.AddComponent<OpenableProp>();
    prop.kind = row.kind;
    prop.animator = &g.AddComponent<Animator>();
    prop.player = players;
    for (size_t i = 0; i < row.partCount; ++i) {
        const PartRow& p = row.parts[i];
        GameObject& part = Child(g, p.name);
        part.transform.SetLocalPosition(p.at);
        auto& look = part.AddComponent<Visual>();
        look.shape = p.shape;
        look.size = p.size;
        look.color = Color::Hex(p.color);
        if (p.moves != TweenProperty::Position) continue;
        auto& tween = part.AddComponent<Tween>();
        tween.property = TweenProperty::Position;
        tween.duration = 0.8f;
        tween.ease = TweenEase::EaseInOut;
        tween.fromVector = p.at;
        tween.toVector = p.openTo;
        prop.motion.push_back(&tween);
    }
}

// ---- fans

struct FanRow {
    RoomId room;
    const char* name;
    float x, z, speed;  // degrees a frame
};

constexpr FanRow kFans[] = {
    {livingRoom, "CeilingFan", 5.5f, 4, 10},
    {bedroom, "CeilingFan", 5, 3.5f, 8},
    {reception, "CeilingFan", 9, 6, 12},
};

void BuildFan(GameObject& parent, const FanRow& row, size_t index) {
    GameObject& g = Child(parent, Indexed(row.name, index));
    g.transform.SetPosition(WorldPoint({row.room, row.x, row.z}) + Vector3{0, 2.75f, 0});
    g.AddComponent<Fan>().spinSpeed = row.speed;
    struct Blade {
        const char* name;
        Vector3 size;
        VisualShape shape;
    };
    for (const Blade& b :
         {Blade{"Hub", {0.25f, 0.12f, 0.25f}, Cylinder}, Blade{"BladeA", {1.6f, 0.03f, 0.18f}, Box},
          Blade{"BladeB", {0.18f, 0.03f, 1.6f}, Box}}) {
        auto& look = Child(g, b.name).AddComponent<Visual>();
        look.shape = b.shape;
        look.size = b.size;
        look.color = Color::Hex(0x8B6F4E);
    }
}

// ---- changing points

// Which dress each outfit-change entry records, by mode and level.
struct ChangingPointRow {
    std::vector<Ref<LevelManager>> GameManager::*levels;
    int level;
    const char* tag;
};

const ChangingPointRow kChangingPoints[] = {
    {&GameManager::LevelArray1, 1, keys::DressTwo},
    {&GameManager::LevelArray1, 5, keys::DressOne},
};

void ChangingPoint(GameObject& checkpoint, const char* tag) {
    GameObject& g = Child(checkpoint, "ChangingPoint");
    g.tag = tag;
    auto& volume = g.AddComponent<Collider>();
    volume.isTrigger = true;
    volume.center = {0, 1, 0};
    volume.size = {1.2f, 2, 1.2f};
    g.AddComponent<DressSelect>();
    auto& look = Child(g, "Mat").AddComponent<Visual>();
    look.shape = Plane;
    look.size = {1.2f, 0, 1.2f};
    look.color = Color::Hex(0xF5B7D3);
}

// ---- the test scenes

// Each test scene starts her in front of a doorway, facing it: the bedroom door in the house,
// the double doors of the hospital.
void BuildStructure(const char* label, const Spot& start, const Spot& facing) {
    GameObject& places = BuildPlaces();
    GameObject& player = Root("Player");
    player.tag = "Player";
    player.transform.SetPosition(WorldPoint(start));
    Vector3 ahead = WorldPoint(facing) - WorldPoint(start);
    player.transform.SetRotation(Quaternion::LookRotation(ahead));
    auto& body = player.AddComponent<Collider>();
    body.center = {0, 0.9f, 0};
    body.size = {0.8f, 1.8f, 0.8f};
    player.AddComponent<CharacterController>();
    player.AddComponent<PlayerMovement>();
    auto& look = Child(player, "Body").AddComponent<Visual>();
    look.shape = Capsule;
    look.size = {0.6f, 1.7f, 0.5f};
    look.offset = {0, 0.85f, 0};
    look.color = Color::Hex(0x7FB3D5);
    BuildProps(places, {Ref<GameObject>(&player)});

    GameObject& eye = Root("playerCamera");
    eye.AddComponent<Camera>();
    auto& follow = Root("virtualCamera").AddComponent<FollowCamera>();
    follow.LookAt = &player;
    follow.Follow = &player;
    follow.eye = &eye;

    GameObject& canvas = Root("Canvas");
    AddText(Child(canvas, "Title"), label);
    GameObject& timeLabel = Child(canvas, "Timetext");
    auto& rect = timeLabel.AddComponent<RectTransform>();
    rect.anchorMin = rect.anchorMax = rect.pivot = {0, 1, 0};
    rect.anchoredPosition = {40, -40, 0};
    rect.sizeDelta = {240, 60, 0};
    auto& timer = Root("TimerScript").AddComponent<TimerScript>();
    timer.Timetext = &AddText(timeLabel, "00:00");
    Root("SceneSwitch").AddComponent<SceneSwitch>();
}

}  // namespace

void PlaceChangingPoints(GameManager& gm) {
    for (const ChangingPointRow& row : kChangingPoints) {
        const auto& levels = gm.*row.levels;
        MOMSIM_CHECK(row.level >= 0 && static_cast<size_t>(row.level) < levels.size(),
                     "a changing point names a level of its mode");
        if (!levels[static_cast<size_t>(row.level)]) continue;  // not built: not played here
        bool placed = false;
        for (const LevelManager::Objectives& e :
             levels[static_cast<size_t>(row.level)]->levelObjectives) {
            auto* handler = e.Objective ? e.Objective->GetComponent<ObjectiveHandler>() : nullptr;
            if (!handler ||
                handler->currentObjective != ObjectiveHandler::objectiveType::ClothSelect)
                continue;
            ChangingPoint(*e.Objective, row.tag);
            placed = true;
        }
        MOMSIM_CHECK(placed, "a changing point's level has an outfit-change entry");
    }
}

void BuildStructure01() {
    BuildStructure(kStructure01, {hall, 12, 1}, {hall, 5, 3});
}

void BuildStructure02() {
    BuildStructure(kStructure02, {street, 75, 4}, {street, 75, 10});
}

void BuildProps(GameObject& places, const std::vector<Ref<GameObject>>& players) {
    BuildDoors(places);
    GameObject& props = Child(places, "Props");
    for (const PropRow& row : kProps)
        BuildProp(props, row, players);
    for (size_t i = 0; i < std::size(kFans); ++i)
        BuildFan(props, kFans[i], i);
}

}  // namespace momsim::scenes
