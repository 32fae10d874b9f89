/*
 * Turns a mode's table of step rows into level objects whose entries the objective handlers can
 * act on. BuildModeLevels cuts the table into runs of one level number, BuildLevel makes a manager
 * for a run, and BuildEntry makes a place, a checkpoint and a handler for a row, leaving the rest
 * to the Wire function for the row's type. The entries of a level share a map of props by name,
 * filled as the rows are read, so a row that picks an item must come before the row that drops it,
 * and a car entry directly before its exit. Panels, controls and outfits come ready made in
 * LevelShared and are only referred to here.
 */
#include "scenes/level_builder.h"

#include <map>

#include "level/cutscene_manager.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/check.h"
#include "platform/physics.h"
#include "platform/visual.h"
#include "scenes/doctor_panel.h"
#include "scenes/layouts.h"
#include "scenes/scene_kit.h"
#include "world/vehicle_ride.h"

namespace momsim::scenes {

using namespace kit;
using Type = ObjectiveHandler::objectiveType;

namespace {

// Each entry stands where its row says, turned the way she faces there; what she picks, works
// with or puts down is a step ahead of her.
const Vector3 kVolumeCenter{0, 1, 0};
// Centred at height 1, the volume spans -0.25 to 2.25 in height and reaches 1.5 to each side, so
// it dips a little below the height the entry stands at.
const Vector3 kVolumeSize{3, 2.5f, 3};
// Local to the entry, so it turns with the row's heading. At 1 ahead it is nearer than the 1.5 the
// checkpoint's volume reaches.
const Vector3 kItemOffset{0, 1, 1};
const Vector3 kDropOffset{0, 0.8f, 1};

// How the props look: small shapes that carry their name above them.
struct ItemLook {
    // Compared as a whole with the row's item name. It is null only in the marker look below,
    // which must stay out of the table, because LookOf compares a string with it.
    const char* item;
    VisualShape shape;
    Vector3 size;
    // Six hex digits without alpha, as Color::Hex takes them here, unlike the eight-digit colours
    // of the layout tables.
    uint32_t color;
};
// An item name not listed here still works but shows as the plain marker. "Medicines" and
// "Medicine" each need a row, since names must match exactly.
constexpr ItemLook kItemLooks[] = {
    {"Phone", VisualShape::Box, {0.1f, 0.03f, 0.18f}, 0x222222},
    {"Laptop", VisualShape::Box, {0.35f, 0.03f, 0.25f}, 0x7F8C8D},
    {"PaperSlip", VisualShape::Box, {0.2f, 0.01f, 0.28f}, 0xFDFEFE},
    {"Prescription", VisualShape::Box, {0.2f, 0.01f, 0.28f}, 0xEAF2F8},
    {"Medicines", VisualShape::Box, {0.2f, 0.15f, 0.12f}, 0xE74C3C},
    {"Medicine", VisualShape::Box, {0.2f, 0.15f, 0.12f}, 0xE74C3C},
    {"Pill", VisualShape::Cylinder, {0.08f, 0.1f, 0.08f}, 0xF5B7B1},
    {"SurpriseBox", VisualShape::Box, {0.3f, 0.3f, 0.3f}, 0xAF7AC5},
    {"Vegetables", VisualShape::Box, {0.35f, 0.2f, 0.25f}, 0x58D68D},
    {"Card", VisualShape::Box, {0.15f, 0.01f, 0.2f}, 0xF1948A},
    {"Flower", VisualShape::Cylinder, {0.08f, 0.4f, 0.08f}, 0xE91E63},
    {"OfficeBag", VisualShape::Box, {0.4f, 0.3f, 0.12f}, 0x4E342E},
    {"Glass", VisualShape::Cylinder, {0.08f, 0.14f, 0.08f}, 0xAED6F1},
    {"Parcel", VisualShape::Box, {0.4f, 0.3f, 0.3f}, 0xB9770E},
    {"Outfit", VisualShape::Box, {0.45f, 0.7f, 0.05f}, 0xEC7063},
    {"GroceryBag", VisualShape::Box, {0.35f, 0.4f, 0.25f}, 0xF5CBA7},
    {"Popcorn", VisualShape::Cylinder, {0.2f, 0.25f, 0.2f}, 0xF4D03F},
    {"HospitalBag", VisualShape::Box, {0.5f, 0.35f, 0.25f}, 0x5DADE2},
    {"BabyClothes", VisualShape::Box, {0.3f, 0.05f, 0.3f}, 0xF9E79F},
};
constexpr ItemLook kMarkerLook = {nullptr, VisualShape::Box, {0.3f, 0.3f, 0.3f}, 0xF5A623};

// The result refers to a table that lives as long as the program, so callers may hold on to it.
const ItemLook& LookOf(const std::string& item) {
    for (const ItemLook& look : kItemLooks)
        if (item == look.item) return look;
    return kMarkerLook;  // something worked on in place (a bed, the stove): a marker
}

// Props of one level by the row's item name, so a drop or a later work finds the item picked
// before.
using Props = std::map<std::string, Ref<GameObject>>;

// `field` names the object after the handler field that will hold it, while `item` names the model
// child and picks its look. `at` is relative to the entry.
GameObject& Prop(GameObject& entry, const std::string& field, const std::string& item,
                 const Vector3& at) {
    GameObject& prop = Child(entry, field);
    prop.transform.SetLocalPosition(at);
    // The same box for any look: an outfit 0.7 high is still touched through a 0.3 cube.
    auto& box = prop.AddComponent<Collider>();
    box.size = {0.3f, 0.3f, 0.3f};
    prop.AddComponent<Animator>();
    prop.AddComponent<AudioSource>();
    // The model, so a dump shows what the prop is and the window shows its name.
    const ItemLook& look = LookOf(item);
    auto& visual = Child(prop, item).AddComponent<Visual>();
    visual.shape = look.shape;
    visual.size = look.size;
    visual.color = Color::Hex(look.color);
    visual.showLabel = true;
    return prop;
}

// The hand of the outfit the player wears at this entry; picked items go there.
Ref<GameObject> Hand(const std::vector<Ref<GameObject>>& motherClothes,
                     LevelManager::Objectives::requiredMother worn) {
    // An empty result is allowed: it means the outfit has no index, lies past the end of the list,
    // has no object, or its object has no such child. Callers must test the hand before looking
    // inside it.
    int index = LevelManager::OutfitIndex(worn);
    if (index < 0 || static_cast<size_t>(index) >= motherClothes.size()) return {};
    const Ref<GameObject>& player = motherClothes[static_cast<size_t>(index)];
    return player ? Ref<GameObject>(player->FindChild("itemParentWhenItemIsPicked")) : nullptr;
}

// Makes the item, records it in `props` for later rows and tells the handler whose hand takes it.
// The flags then add extras independently of each other, so one row may carry several.
void WirePick(ObjectiveHandler& h, GameObject& entry, const StepRow& row, Props& props,
              const Ref<GameObject>& hand) {
    // The name becomes a string key just below, which a null pointer cannot do, so this check has
    // to come first.
    MOMSIM_CHECK(row.item, "a pick row names its item");
    GameObject& item = Prop(entry, "itemToPick", row.item, kItemOffset);
    // Picking the same name again in a level replaces the earlier prop here, so later drops and
    // works get the newest one.
    props[row.item] = &item;
    h.itemToPick = &item;
    h.target = &item;
    h.itemParentWhenItemIsPicked = hand;
    // The hand may be empty, and then the resting place within it stays empty too.
    h.itemPosWhenMoveToParent =
        hand ? Ref<GameObject>(hand->FindChild("itemPosWhenMoveToParent")) : nullptr;
    h.hasSupplement = row.flags & StepRow::kSupplement;
    h.Has_Bool_Parcel = row.flags & StepRow::kParcel;
    h.Has_Bool_Hanger = row.flags & StepRow::kHanger;
    if (row.type == Type::DrinkingWater) {
        // The glass comes back into view for the drink and is put away after.
        h.hasDrinkingWater = true;
        h.itemToPick_True = true;
        h.itemToPick_False = true;
    }
    if (row.flags & StepRow::kShopKeeper) {
        h.Has_Bool_ShopKeeper = true;
        for (size_t i = 0; i < 3; ++i) {
            // Three hidden stages stand side by side behind the item's spot and slide to it: the
            // last starts at (1, 1, 2) and ends at (0, 1, 1).
            GameObject& stage = Child(entry, Indexed("ShopKeeperItems", i), false);
            stage.transform.SetLocalPosition({0.5f * static_cast<float>(i), 1, 2});
            auto& slide = stage.AddComponent<Tween>();
            slide.property = TweenProperty::Position;
            slide.duration = 1;
            // Read back after the stage was placed. Taken any earlier, the slide would not start
            // from the stage's own spot.
            slide.fromVector = stage.transform.localPosition();
            slide.toVector = kItemOffset;
            h.ShopKeeperItems.push_back(&stage);
        }
    }
    if (row.flags & StepRow::kPharmacy) {
        h.HasPharmacyMedicines = true;
        h.CoinsAnimation = &Child(entry, "CoinsAnimation", false);
    }
}

// Makes no prop of its own: it takes the object an earlier row made and adds the place it is put
// down. The target is that place, not the item, which is the reverse of a pick.
void WireDrop(ObjectiveHandler& h, GameObject& entry, const StepRow& row, const Props& props) {
    MOMSIM_CHECK(row.item, "a drop row names its item");
    // Uses find rather than the index operator, which would quietly add an empty entry for a
    // misspelt name and leave the check below nothing to catch.
    auto it = props.find(row.item);
    MOMSIM_CHECK(it != props.end(), "a drop row names an item picked earlier in its level");
    h.ItemToDrop = it->second;
    GameObject& place = Child(entry, "itemParentWhenItemIsDroper");
    place.transform.SetLocalPosition(kDropOffset);
    h.itemParentWhenItemIsDroper = &place;
    h.itemDropPosWhenMoveToParent = &Child(place, "itemDropPosWhenMoveToParent");
    h.target = &place;
    h.Has_Bool_Parcel = row.flags & StepRow::kParcel;
    h.Has_Bool_Hanger = row.flags & StepRow::kHanger;
}

void WireWork(ObjectiveHandler& h, GameObject& entry, const StepRow& row, Props& props) {
    MOMSIM_CHECK(row.item && row.playerAnim && row.itemAnim,
                 "a work row names its prop and both animations");
    Ref<GameObject> item;
    // An item picked earlier is worked on as it is. Otherwise a new prop is made and recorded, so
    // that a later work on the same name shares it instead of making a second one.
    if (auto it = props.find(row.item); it != props.end())
        item = it->second;
    else
        item = props[row.item] = &Prop(entry, "itemEffectingWhenWork", row.item, kItemOffset);
    h.itemEffectingWhenWork = item;
    h.target = item;
    h.animationToPlayOnPlayer = row.playerAnim;
    h.animationToPlayOnItem = row.itemAnim;
    // Clip names are joined from the row's own words: an item "Laptop" with the item animation
    // "Open" would ask for "LaptopOpen".
    h.soundToPlayOnPlayer = MakeClip(std::string(row.playerAnim) + "Loop", 4);
    h.soundToPlayOnItem = MakeClip(std::string(row.item) + row.itemAnim, 1.5f);
}

// The handlers get this as their startingCutsceneTime. The guard below comes to 3 + 1 = 4, so it
// runs out after the handler's own time.
constexpr float kCutsceneLength = 3;
// A cutscene hides itself this long after it shows, should nothing else hide it first.
constexpr float kCutsceneGuard = kCutsceneLength + 1;

// Shared by the panel and dinner entries. It makes the hidden object and its guard only; the
// caller adds any button and applies the matching layout.
GameObject& CutsceneObject(GameObject& entry) {
    GameObject& cutscene = Child(entry, "objectiveStartCutscene", false);
    cutscene.AddComponent<CutsceneManager>().endTime = kCutsceneGuard;
    return cutscene;
}
constexpr float kStreetLane = 5;  // the street's driving line, from its south side
const Vector3 kCarSize{2, 1.5f, 4.4f};

// The item is optional and each flag is handled on its own, so a row can combine a pick, the
// doctor's panel, a slip, a cutscene and a charge. Without an item this function leaves the
// handler's target unset.
void WirePanel(ObjectiveHandler& h, GameObject& entry, const StepRow& row, Props& props,
               const Ref<GameObject>& hand, const LevelShared& shared) {
    if (row.item) {
        GameObject& item = Prop(entry, "itemToPick", row.item, kItemOffset);
        props[row.item] = &item;
        h.itemToPick = &item;
        h.target = &item;
        h.itemParentWhenItemIsPicked = hand;
        h.itemPosWhenMoveToParent =
            hand ? Ref<GameObject>(hand->FindChild("itemPosWhenMoveToParent")) : nullptr;
        // Where the item goes back when the panel, not the pick, finishes the objective.
        GameObject& back = Child(entry, "ReturnPickTransform");
        // The same offset the item was made at, so going back returns it to where it first lay.
        back.transform.SetLocalPosition(kItemOffset);
        h.ReturnPickTransform = &back;
    }
    if (row.flags & StepRow::kPanel) {
        h.DoctorPanelToActive = true;
        // The one panel of the scene, shared between entries, not a copy for this one.
        h.panelToActive = shared.doctorPanel;
    }
    if (row.flags & StepRow::kNurseSlip) {
        h.HasNurseGivenPaperSlip = true;
        h.NurseGivenPaperSlip = &Child(entry, "NurseGivenPaperSlip", false);
    }
    if (row.flags & StepRow::kCutscene) {
        h.HasObjectiveStartingCutscene = true;
        h.startingCutsceneTime = kCutsceneLength;
        GameObject& cutscene = CutsceneObject(entry);
        h.objectiveStartCutscene = &cutscene;
        // The skip button must exist before the layout is applied, because the skippable layout
        // has a row for it and a row naming no object fails loudly.
        BindButton(Child(cutscene, "SkipButton"), "CutSceneClose", Ref<ObjectiveHandler>(h),
                   &ObjectiveHandler::CutSceneClose);
        ApplyLayout(cutscene, CutsceneLayout(true));
    }
    if (row.flags & StepRow::kCharged) {
        h.AngleLevel = true;
        h.CoinsAnimation = &Child(entry, "CoinsAnimation", false);
    }
}

// The car waits at its spot; the drive follows the street to the next row's checkpoint. Its
// camera rig is the driver: shown only while she drives, tagged "Player" and as big as the car,
// so it is what reaches the car exit, and a parked car is never taken for her.
void WireCar(ObjectiveHandler& h, GameObject& entry, const StepRow& row, const StepRow& exit,
             const LevelShared& shared) {
    MOMSIM_CHECK(row.carAt.room != RoomId::none, "a car entry says where the car waits");
    MOMSIM_CHECK(exit.type == Type::exitCar, "a car entry is followed by its car exit");
    GameObject& car = Child(entry, "DrivenCar");
    const Vector3 start = WorldPoint(row.carAt);
    const Vector3 end = WorldPoint(exit.at);
    // Only the depth of this point is used; the 0 given across the street does not matter.
    const float lane = WorldPoint(At(RoomId::street, 0, kStreetLane)).z;
    car.transform.SetPosition(start);
    auto& body = car.AddComponent<Collider>();
    // The box is raised by half its height, 0.75, so its underside is level with the car's origin.
    // The visual below is raised the same way.
    body.center = {0, kCarSize.y / 2, 0};
    body.size = kCarSize;
    auto& visual = car.AddComponent<Visual>();
    visual.size = kCarSize;
    visual.offset = {0, kCarSize.y / 2, 0};
    visual.color = Color::Hex(0xC0392B);
    auto& path = car.AddComponent<PathMover>();
    // Four corners: out to the lane, along it, then in to the exit. With the lane at z 5, a start
    // of (4, 0, 12) and an end of (40, 0, 14) give (4, 0, 12), (4, 0, 5), (40, 0, 5), (40, 0, 14).
    path.points = {start, {start.x, start.y, lane}, {end.x, end.y, lane}, end};
    auto& drive = car.AddComponent<RapidInputDemo>();
    auto& engine = car.AddComponent<AudioSource>();
    drive.audioSource = &engine;
    drive.idleSound = MakeClip("EngineIdle", 2);
    drive.speedUpSound = MakeClip("EngineSpeedUp", 2);
    drive.Light = &Child(car, "Light");
    for (size_t i = 0; i < 2; ++i)
        drive.speedParticles.push_back(
            &Child(car, Indexed("speedParticles", i)).AddComponent<ParticleSystem>());
    const Vector3 cameraAt{0, 3, -7};
    GameObject& camera = Child(car, "carCamera", false);
    camera.tag = "Player";
    camera.transform.SetLocalPosition(cameraAt);
    camera.AddComponent<Camera>().SetEnabled(false);
    auto& driver = camera.AddComponent<Collider>();
    // The collider hangs on the camera, so the camera's offset is taken off again to bring it back
    // over the car: (0, 0.75, 0) - (0, 3, -7) = (0, -2.25, 7). Moving the camera through cameraAt
    // keeps the two in step.
    driver.center = body.center - cameraAt;
    driver.size = kCarSize;
    h.carCamera = &camera;
    h.carControlPanel = shared.carControlPanel;
    h.hasParticles = true;
    h.CarSound = &engine;
    engine.mute = true;
}

// Makes nothing new: it points the exit's handler at the same camera rig WireCar made. An empty
// car leaves the camera unset.
void WireExitCar(ObjectiveHandler& h, const Ref<GameObject>& car, const LevelShared& shared) {
    h.carControlPanel = shared.carControlPanel;
    if (car) h.carCamera = car->FindChild("carCamera");
}

// The family walks to the table, then the dinner scene plays.
void WireDinner(ObjectiveHandler& h, GameObject& entry) {
    h.hasDinnerTime = true;
    h.startingCutsceneTime = kCutsceneLength;
    GameObject& scene = CutsceneObject(entry);
    ApplyLayout(scene, CutsceneLayout(false));
    h.objectiveStartCutscene = &scene;
    for (size_t i = 0; i < 2; ++i) {
        GameObject& member = Child(entry, Indexed("DinnerTimeStart", i));
        // The two stand at -0.75 and 0.75 across, 3 ahead of the entry.
        member.transform.SetLocalPosition({1.5f * static_cast<float>(i) - 0.75f, 0, 3});
        member.AddComponent<Animator>().SetEnabled(false);
        auto& walk = member.AddComponent<PathMover>();
        // The path is in world positions, read after the member was placed, and covers 1.5. The
        // mover and the animator both start switched off, so nobody walks while the level is being
        // built.
        walk.points = {member.transform.position(),
                       member.transform.position() + Vector3{0, 0, -1.5f}};
        walk.speed = 0.5f;
        walk.SetEnabled(false);
        h.DinnerTimeStart.push_back(&member);
    }
}

// Entry i's checkpoint is the object "Objective" under "levelObjectives[i]": the field
// `Objective` of array element `levelObjectives[i]`. Props the entry acts on sit beside it, so
// they stay in the world while the checkpoint is hidden.
LevelManager::Objectives BuildEntry(GameObject& level, size_t index, std::span<const StepRow> rows,
                                    const LevelManager::Objectives& popup, Props& props,
                                    const Ref<GameObject>& hand, const LevelShared& shared) {
    const StepRow& row = rows[index];
    GameObject& entry = Child(level, Indexed("levelObjectives", index));
    entry.transform.SetPosition(WorldPoint(row.at));
    entry.transform.SetRotation(Quaternion::Euler(0, row.at.heading, 0));

    GameObject& checkpoint = Child(entry, "Objective", false);
    // The volume stands square to the world whichever way she faces there, so its reach is the
    // same at every heading.
    checkpoint.transform.SetRotation(Quaternion::identity());
    auto& volume = checkpoint.AddComponent<Collider>();
    volume.isTrigger = true;
    volume.center = kVolumeCenter;
    volume.size = kVolumeSize;
    auto& handler = checkpoint.AddComponent<ObjectiveHandler>();
    handler.currentObjective = row.type;
    handler.NextCheckPointLookat = &checkpoint;

    // A new objective type needs a case here, even one that wires nothing, or its rows stop at the
    // default check.
    switch (row.type) {
        case Type::itemPicker:
        case Type::DrinkingWater:
            WirePick(handler, entry, row, props, hand);
            break;
        case Type::itemDrop:
            WireDrop(handler, entry, row, props);
            break;
        case Type::workWithItem:
            WireWork(handler, entry, row, props);
            break;
        case Type::pickItemAndOpenPanel:
        case Type::MrimachineCutScene:
            WirePanel(handler, entry, row, props, hand, shared);
            break;
        case Type::enterCar:
            // Must run before rows[index + 1] is read, as a span does not guard against reading
            // past its end.
            MOMSIM_CHECK(index + 1 < rows.size(), "a car entry is followed by its car exit");
            WireCar(handler, entry, row, rows[index + 1], shared);
            // The car travels to its exit row through the same map as the props, so no item in the
            // tables may be called "DrivenCar".
            props["DrivenCar"] = entry.FindChild("DrivenCar");
            break;
        case Type::exitCar:
            WireExitCar(handler, props["DrivenCar"], shared);
            break;
        case Type::DinnerTime:
            WireDinner(handler, entry);
            break;
        case Type::levelComplete:
        case Type::NextStep:
        case Type::ClothSelect:  // the changing point under the checkpoint acts (scenes/props)
            break;
        default:
            MOMSIM_CHECK(false, "the level tables use only the objective types built so far");
    }

    // Starts from the level's shared popup and then fills in what belongs to this row. Rows that
    // do not spawn her keep the spawn point as it is in that copy.
    LevelManager::Objectives e = popup;
    e.ObjectiveText = row.text;
    e.Objective = &checkpoint;
    e.currentMotherRequirement = row.outfit;
    // Holds both ways: a spawn row without a place fails, and so does a place on a row that does
    // not spawn.
    MOMSIM_CHECK(row.spawn == (row.spawnAt.room != RoomId::none),
                 "a spawn row says where she appears, and only a spawn row");
    if (row.spawn) {
        GameObject& spawn = Child(entry, "spawnPoint");
        const Vector3 at = WorldPoint(row.spawnAt);
        spawn.transform.SetPosition(at);
        // She appears facing the checkpoint she is sent to.
        Vector3 ahead = checkpoint.transform.position() - at;
        // Flattened so that a difference in height does not tilt her: from (0, 0, 0) to a
        // checkpoint at (3, 1, 4) she looks along (3, 0, 4). If almost nothing is left, there is
        // no direction to face and she keeps the identity rotation.
        ahead.y = 0;
        spawn.transform.SetRotation(ahead.magnitude() > 1e-3f ? Quaternion::LookRotation(ahead)
                                                              : Quaternion::identity());
        e.spawnPoint = &spawn;
    }
    return e;
}

LevelManager& BuildLevel(GameObject& parent, const std::string& name, int index,
                         std::span<const StepRow> rows, const LevelShared& shared) {
    MOMSIM_CHECK(rows.size() >= 2, "a level has at least one objective and a closing entry");
    MOMSIM_CHECK(rows.front().spawn, "a level's first objective puts the player somewhere");
    GameObject& level = Child(parent, name, false);
    auto& manager = level.AddComponent<LevelManager>();
    manager.currentLevel = index;
    manager.currentCharacter = LevelManager::playableCharacter::mother;

    // One popup per level, shared by its entries: every change shows it with the new line.
    LevelManager::Objectives popup;
    TypingPopup objectivePopup =
        AddTypingPopup(level, "MainGameObjectivePopup", "ObjectiveTextPopup");
    popup.MainGameObjectivePopup = &objectivePopup.panel;
    popup.ObjectiveTextPopup = &objectivePopup.line;
    // Applied after the popup is made, since a layout can only be set on objects that already
    // exist.
    ApplyLayout(level, ObjectiveLineLayout());

    // New for each level, so an item picked in one level cannot be dropped in another.
    Props props;
    auto worn = rows.front().outfit;
    for (size_t i = 0; i < rows.size(); ++i) {
        // The outfit in use changes only where she is spawned. Take rows asking for A with a
        // spawn, B without one, then B with one: their items go to the hands of A, A and B.
        if (rows[i].spawn) worn = rows[i].outfit;
        manager.levelObjectives.push_back(
            BuildEntry(level, i, rows, popup, props, Hand(shared.motherClothes, worn), shared));
    }
    // The closing entry is not counted: five rows make four required objectives.
    manager.requiredObjectives = static_cast<int>(rows.size()) - 1;
    return manager;
}

}  // namespace

// Relies on levels being numbered from 0 in rising order, so a last row of level 4 means five
// levels. The empty case is split off because back() needs a row.
size_t LevelCount(std::span<const StepRow> rows) {
    return rows.empty() ? 0 : static_cast<size_t>(rows.back().level) + 1;
}

// The result has a slot for each level, built or not, so a level's number is also its index. Slots
// of levels left out hold an empty reference, which callers must test.
std::vector<Ref<LevelManager>> BuildModeLevels(GameObject& parent, const std::string& field,
                                               std::span<const StepRow> rows,
                                               const LevelShared& shared, int built) {
    std::vector<Ref<LevelManager>> levels;
    size_t begin = 0;
    while (begin < rows.size()) {
        const int index = rows[begin].level;
        // The count so far is the number the next run must have, so a gap, a wrong start or a
        // level split in two by other rows fails here. Levels 0, 0, 1, 1, 1 give runs of two and
        // three rows.
        MOMSIM_CHECK(index == static_cast<int>(levels.size()), "levels follow each other in order");
        size_t end = begin;
        while (end < rows.size() && rows[end].level == index)
            ++end;
        std::string name = Indexed(field, levels.size());
        if (built == kEveryLevel || built == index) {
            levels.push_back(
                &BuildLevel(parent, name, index, rows.subspan(begin, end - begin), shared));
        } else {
            // A level not built still gets a hidden object with its name, so the children match
            // the list.
            Child(parent, std::move(name), false);
            levels.emplace_back();
        }
        begin = end;
    }
    return levels;
}

}  // namespace momsim::scenes
