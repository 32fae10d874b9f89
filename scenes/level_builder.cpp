#include "scenes/level_builder.h"

#include <map>

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/check.h"
#include "platform/physics.h"
#include "scenes/layouts.h"
#include "scenes/scene_kit.h"

namespace momsim::scenes {

using namespace kit;
using Type = ObjectiveHandler::objectiveType;

namespace {

// Checkpoints stand in a row, far enough apart that standing in one never touches the next;
// spawn points sit off the row, outside every volume.
constexpr float kEntrySpacing = 12;
constexpr float kRowDepth = 10;
const Vector3 kVolumeCenter{0, 1, 0};
const Vector3 kVolumeSize{3, 2.5f, 3};
const Vector3 kSpawnOffset{-5, 0, -8};
const Vector3 kItemOffset{0, 1, 1};
const Vector3 kDropOffset{0, 0.8f, -1};

// Props of one level by the row's item name, so a drop or a later work finds the item picked
// before.
using Props = std::map<std::string, Ref<GameObject>>;

GameObject& Prop(GameObject& entry, const std::string& field, const std::string& item,
                 const Vector3& at) {
    GameObject& prop = Child(entry, field);
    prop.transform.localPosition = at;
    auto& box = prop.AddComponent<Collider>();
    box.size = {0.3f, 0.3f, 0.3f};
    prop.AddComponent<Animator>();
    prop.AddComponent<AudioSource>();
    Child(prop, item);  // the model, so a dump shows what the prop is
    return prop;
}

// The hand of the outfit the player wears at this entry; picked items go there.
Ref<GameObject> Hand(const std::vector<Ref<GameObject>>& motherClothes,
                     LevelManager::Objectives::requiredMother worn) {
    int index = LevelManager::OutfitIndex(worn);
    if (index < 0 || static_cast<size_t>(index) >= motherClothes.size()) return {};
    const Ref<GameObject>& player = motherClothes[static_cast<size_t>(index)];
    return player ? Ref<GameObject>(player->FindChild("itemParentWhenItemIsPicked")) : nullptr;
}

void WirePick(ObjectiveHandler& h, GameObject& entry, const StepRow& row, Props& props,
              const Ref<GameObject>& hand) {
    MOMSIM_CHECK(row.item, "a pick row names its item");
    GameObject& item = Prop(entry, "itemToPick", row.item, kItemOffset);
    props[row.item] = &item;
    h.itemToPick = &item;
    h.target = &item;
    h.itemParentWhenItemIsPicked = hand;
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
            GameObject& stage = Child(entry, Indexed("ShopKeeperItems", i), false);
            stage.transform.localPosition = {0.5f * static_cast<float>(i), 1, 2};
            auto& slide = stage.AddComponent<Tween>();
            slide.property = TweenProperty::Position;
            slide.duration = 1;
            slide.fromVector = stage.transform.localPosition;
            slide.toVector = kItemOffset;
            h.ShopKeeperItems.push_back(&stage);
        }
    }
    if (row.flags & StepRow::kPharmacy) {
        h.HasPharmacyMedicines = true;
        h.CoinsAnimation = &Child(entry, "CoinsAnimation", false);
    }
}

void WireDrop(ObjectiveHandler& h, GameObject& entry, const StepRow& row, const Props& props) {
    MOMSIM_CHECK(row.item, "a drop row names its item");
    auto it = props.find(row.item);
    MOMSIM_CHECK(it != props.end(), "a drop row names an item picked earlier in its level");
    h.ItemToDrop = it->second;
    GameObject& place = Child(entry, "itemParentWhenItemIsDroper");
    place.transform.localPosition = kDropOffset;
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
    if (auto it = props.find(row.item); it != props.end())
        item = it->second;
    else
        item = props[row.item] = &Prop(entry, "itemEffectingWhenWork", row.item, kItemOffset);
    h.itemEffectingWhenWork = item;
    h.target = item;
    h.animationToPlayOnPlayer = row.playerAnim;
    h.animationToPlayOnItem = row.itemAnim;
    h.soundToPlayOnPlayer = MakeClip(std::string(row.playerAnim) + "Loop", 4);
    h.soundToPlayOnItem = MakeClip(std::string(row.item) + row.itemAnim, 1.5f);
}

// Entry i's checkpoint is the object "Objective" under "levelObjectives[i]": the field
// `Objective` of array element `levelObjectives[i]`. Props the entry acts on sit beside it, so
// they stay in the world while the checkpoint is hidden.
LevelManager::Objectives BuildEntry(GameObject& level, size_t index, const StepRow& row,
                                    const LevelManager::Objectives& popup, Props& props,
                                    const Ref<GameObject>& hand) {
    GameObject& entry = Child(level, Indexed("levelObjectives", index));
    entry.transform.localPosition = {kEntrySpacing * static_cast<float>(index), 0, kRowDepth};

    GameObject& checkpoint = Child(entry, "Objective", false);
    auto& volume = checkpoint.AddComponent<Collider>();
    volume.isTrigger = true;
    volume.center = kVolumeCenter;
    volume.size = kVolumeSize;
    auto& handler = checkpoint.AddComponent<ObjectiveHandler>();
    handler.currentObjective = row.type;
    handler.NextCheckPointLookat = &checkpoint;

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
        case Type::levelComplete:
        case Type::NextStep:
            break;
        default:
            MOMSIM_CHECK(false, "the level tables use only the objective types built so far");
    }

    LevelManager::Objectives e = popup;
    e.ObjectiveText = row.text;
    e.Objective = &checkpoint;
    e.currentMotherRequirement = row.outfit;
    if (row.spawn) {
        GameObject& spawn = Child(entry, "spawnPoint");
        spawn.transform.localPosition = kSpawnOffset;
        e.spawnPoint = &spawn;
    }
    return e;
}

LevelManager& BuildLevel(GameObject& parent, const std::string& name, int index,
                         std::span<const StepRow> rows,
                         const std::vector<Ref<GameObject>>& motherClothes) {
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
    ApplyLayout(level, ObjectiveLineLayout());

    Props props;
    auto worn = rows.front().outfit;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].spawn) worn = rows[i].outfit;
        manager.levelObjectives.push_back(
            BuildEntry(level, i, rows[i], popup, props, Hand(motherClothes, worn)));
    }
    manager.requiredObjectives = static_cast<int>(rows.size()) - 1;
    return manager;
}

}  // namespace

std::vector<Ref<LevelManager>> BuildModeLevels(GameObject& parent, const std::string& field,
                                               std::span<const StepRow> rows,
                                               const std::vector<Ref<GameObject>>& motherClothes) {
    std::vector<Ref<LevelManager>> levels;
    size_t begin = 0;
    while (begin < rows.size()) {
        const int index = rows[begin].level;
        MOMSIM_CHECK(index == static_cast<int>(levels.size()), "levels follow each other in order");
        size_t end = begin;
        while (end < rows.size() && rows[end].level == index)
            ++end;
        levels.push_back(&BuildLevel(parent, Indexed(field, levels.size()), index,
                                     rows.subspan(begin, end - begin), motherClothes));
        begin = end;
    }
    return levels;
}

}  // namespace momsim::scenes
