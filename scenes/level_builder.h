#pragma once

#include <span>
#include <string>
#include <vector>

#include "level/level_manager.h"
#include "level/objective_handler.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "scenes/places.h"

namespace momsim::scenes {

// One objective of a level, as the level designer writes it down. The builder turns a row into
// the entry's checkpoint volume with its ObjectiveHandler, the props it acts on and the popup
// line; the last row of a level is its closing entry (current when the level completes).
struct StepRow {
    enum Flag : unsigned {
        kNone = 0,
        kSupplement = 1u << 0,  // a pill: the player takes it during the pick
        kParcel = 1u << 1,      // carried as a parcel
        kHanger = 1u << 2,      // carried on a hanger
        kShopKeeper = 1u << 3,  // a shopkeeper hands it over first
        kPharmacy = 1u << 4,    // paid for at the pharmacy counter
        kPanel = 1u << 5,       // opens the doctor and shop panel
        kCutscene = 1u << 6,    // plays the objective's cutscene first
        kCharged = 1u << 7,     // the cutscene costs coins
        kNurseSlip = 1u << 8,   // a nurse hands over a paper slip
    };

    int level;  // level index within the mode
    ObjectiveHandler::objectiveType type;
    const char* text;  // the objective popup's line
    LevelManager::Objectives::requiredMother outfit;
    bool spawn;        // the player is put at this entry's spawn point when it comes up
    const char* item;  // picked, dropped or worked-on prop; a drop names an item picked before
    unsigned flags;
    const char* playerAnim;  // work: the player's animator bool while working
    const char* itemAnim;    // work: the prop's animator bool after the work
    // Empty when the row is the level's own design; otherwise the action it stands in for until
    // that action exists (the changing points).
    const char* standsInFor;
    // Where the checkpoint stands, facing what it acts on (the item or the drop place is a
    // step ahead of her), and, on a spawn row, where she appears.
    Spot at;
    Spot spawnAt = {};
    // A car entry: where the car waits. The drive ends at the next row, the car exit.
    Spot carAt = {};
};

// What the levels share from the game scene.
struct LevelShared {
    std::vector<Ref<GameObject>> motherClothes;  // their hands carry picked items
    Ref<GameObject> doctorPanel;
    Ref<CanvasGroup> carControlPanel;
};

inline constexpr bool kSpawn = true;
inline constexpr bool kStay = false;

// The three modes' tables, one row per objective, levels in order.
std::span<const StepRow> NewIsCommingLevels();
std::span<const StepRow> GoodNewsLevels();
std::span<const StepRow> AngelLevels();

inline constexpr int kEveryLevel = -1;
inline constexpr int kNoLevel = -2;

// How many levels a mode's table holds.
size_t LevelCount(std::span<const StepRow> rows);

// Builds the levels of a mode as inactive LevelManager objects named "<field>[i]" under
// `parent` (field is "LevelArray", "LevelArray1" or "LevelArray2"). Only level `built` gets its
// content (or every level, or none); the others stay empty inactive objects of the same name,
// so their paths still resolve, and their slot in the returned list is empty.
std::vector<Ref<LevelManager>> BuildModeLevels(GameObject& parent, const std::string& field,
                                               std::span<const StepRow> rows,
                                               const LevelShared& shared, int built = kEveryLevel);

}  // namespace momsim::scenes
