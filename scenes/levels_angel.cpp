/*
 * Describes the six levels of one mode as a constant table of 28 rows, which the level builder
 * reads through AngelLevels. Rows are grouped by level, and their order within a level is the
 * order of its objectives. The first row of each level spawns the player, and so does a row that
 * follows a drive. A drop relies on an earlier row of the same level picking up the item of the
 * same name, as "Popcorn" does in level 1. Each enterCar row is directly followed by its exitCar
 * row, because the drive ends at the next row.
 */
#include "scenes/level_builder.h"

namespace momsim::scenes {

namespace {

using enum ObjectiveHandler::objectiveType;
using enum LevelManager::Objectives::requiredMother;
using enum StepRow::Flag;
using enum RoomId;

// "Angel": the baby arrives. Columns as in the first mode's table.
constexpr StepRow kLevels[] = {
    // 0: Shop for groceries and bring them home.
    {0, levelComplete, "Walk to the grocery store.", casual, kSpawn, nullptr, kNone, nullptr,
     nullptr, nullptr, At(shop, 7, 2, 0), At(hall, 3, 1.5f)},
    {0, itemPicker, "Take a shopping bag.", casual, kStay, "GroceryBag", kNone, nullptr, nullptr,
     nullptr, At(shop, 11, 3.5f, 90)},
    {0, levelComplete, "Go to the food shelves.", casual, kStay, nullptr, kNone, nullptr, nullptr,
     nullptr, At(shop, 3.5f, 6, 270)},
    {0, pickItemAndOpenPanel, "Buy six foods at the counter.", casual, kStay, "Card", kPanel,
     nullptr, nullptr, nullptr, At(shop, 7, 7.6f, 0)},
    {0, NextStep, "Head back home.", casual, kStay, nullptr, kNone, nullptr, nullptr, nullptr,
     At(driveway, 6, 8.5f, 225)},
    {0, itemDrop, "Put the groceries away in the kitchen.", casual, kSpawn, "GroceryBag", kNone,
     nullptr, nullptr, nullptr, At(kitchen, 12.3f, 5.8f, 0), At(kitchen, 9, 5.5f)},

    // 1: Watch a movie with John.
    {1, itemPicker, "Take the popcorn from the kitchen.", casual, kSpawn, "Popcorn", kNone, nullptr,
     nullptr, nullptr, At(kitchen, 8.5f, 6, 0), At(kitchen, 10.5f, 1)},
    {1, itemDrop, "Put the popcorn on the sofa table.", casual, kStay, "Popcorn", kNone, nullptr,
     nullptr, nullptr, At(livingRoom, 2, 6.3f, 180)},
    {1, pickItemAndOpenPanel, "Buy your pills in the shop.", casual, kStay, "Card", kPanel, nullptr,
     nullptr, nullptr, At(shop, 7, 7.6f, 0)},
    {1, workWithItem, "Turn on the TV.", casual, kStay, "TV", kNone, "Pressing", "On", nullptr,
     At(livingRoom, 1.8f, 2, 270)},
    {1, pickItemAndOpenPanel, "Sit with John and enjoy the movie.", casual, kStay, nullptr,
     kCutscene, nullptr, nullptr, nullptr, At(livingRoom, 5.5f, 2, 270)},

    // 2: Take your pill and stay ready for the emergency.
    {2, itemPicker, "Take your pill.", TrackSuit, kSpawn, "Pill", kSupplement, nullptr, nullptr,
     nullptr, At(kitchen, 11.3f, 2.4f, 90), At(kitchen, 7.5f, 5)},
    {2, DrinkingWater, "Drink some water.", TrackSuit, kStay, "Glass", kNone, nullptr, nullptr,
     nullptr, At(kitchen, 10.5f, 6, 0)},
    {2, itemPicker, "Pick up the hospital bag.", TrackSuit, kStay, "HospitalBag", kParcel, nullptr,
     nullptr, nullptr, At(bedroom, 7.6f, 4.5f, 90)},
    {2, levelComplete, "Wait by the front door for the emergency.", TrackSuit, kStay, nullptr,
     kNone, nullptr, nullptr, nullptr, At(hall, 2, 1.5f, 270)},

    // 3: Rush to the ambulance and drive to the hospital.
    {3, levelComplete, "Rush to the ambulance!", TrackSuit, kSpawn, nullptr, kNone, nullptr,
     nullptr, nullptr, At(street, 20, 4, 0), At(hall, 3, 1.5f)},
    {3,
     enterCar,
     "Get in the ambulance.",
     TrackSuit,
     kStay,
     nullptr,
     kNone,
     nullptr,
     nullptr,
     nullptr,
     At(street, 28, 7, 270),
     {},
     At(street, 24, 7)},
    {3, exitCar, "Drive to the hospital.", TrackSuit, kStay, nullptr, kNone, nullptr, nullptr,
     nullptr, At(street, 66, 5)},
    {3, pickItemAndOpenPanel, "Check in at the reception.", TrackSuit, kSpawn, nullptr,
     kCutscene | kCharged, nullptr, nullptr, nullptr, At(reception, 4.5f, 6.2f, 0),
     At(street, 75, 5)},
    {3, levelComplete, "Hurry into the hospital.", TrackSuit, kStay, nullptr, kNone, nullptr,
     nullptr, nullptr, At(reception, 9, 3)},

    // 4: Prescription from Dr. Lily, medicine from the pharmacy, baby clothes back to her.
    {4, itemPicker, "Take the prescription from Dr. Lily.", casual, kSpawn, "Prescription", kNone,
     nullptr, nullptr, nullptr, At(doctorsRoom, 6, 4.4f, 0), At(doctorsRoom, 2.5f, 2)},
    {4, itemPicker, "Buy the medicine at the pharmacy.", casual, kStay, "Medicine",
     kShopKeeper | kPharmacy, nullptr, nullptr, nullptr, At(pharmacy, 14.8f, 6.5f, 90)},
    {4, itemPicker, "Pick up the baby clothes.", casual, kStay, "BabyClothes", kHanger, nullptr,
     nullptr, nullptr, At(pharmacy, 4, 2.2f, 180)},
    {4, itemDrop, "Bring the baby clothes to Dr. Lily.", casual, kStay, "BabyClothes", kHanger,
     nullptr, nullptr, nullptr, At(doctorsRoom, 9.1f, 6.5f, 90)},

    // 5: Get ready to meet your baby at the hospital.
    {5, workWithItem, "Freshen up at the mirror.", casual, kSpawn, "Mirror", kNone, "MakeUp", "Lit",
     nullptr, At(dressingRoom, 4.6f, 5.2f, 0), At(dressingRoom, 4.2f, 1.6f)},
    {5,
     enterCar,
     "Get in the car.",
     casual,
     kStay,
     nullptr,
     kNone,
     nullptr,
     nullptr,
     nullptr,
     At(driveway, 2.5f, 5, 90),
     {},
     At(driveway, 5.5f, 3)},
    {5, exitCar, "Go to the hospital.", casual, kStay, nullptr, kNone, nullptr, nullptr, nullptr,
     At(street, 66, 5)},
    {5, levelComplete, "Walk into the nursery to meet your baby.", casual, kSpawn, nullptr, kNone,
     nullptr, nullptr, nullptr, At(nursery, 6, 4.5f), At(street, 75, 5)},
};

}  // namespace

// Hands out a view of the table, not a copy; kLevels has static storage, so the span stays valid
// for the whole run, and its length follows the array when rows are added or removed. Position
// decides which row closes a level, not type: level 0 opens with a levelComplete row and closes
// with an itemDrop, while level 2 does close with levelComplete. A row appended to a level
// therefore becomes its new closing entry. Fields are filled by position too, so a car row writes
// {} for spawnAt to reach carAt; in level 3 the car waits at street (24, 7), beside the checkpoint
// at (28, 7).
std::span<const StepRow> AngelLevels() {
    return kLevels;
}

}  // namespace momsim::scenes
