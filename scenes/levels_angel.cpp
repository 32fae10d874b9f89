#include "scenes/level_builder.h"

namespace momsim::scenes {

namespace {

using enum ObjectiveHandler::objectiveType;
using enum LevelManager::Objectives::requiredMother;
using enum StepRow::Flag;

// "Angel": the baby arrives. Columns as in the first mode's table.
constexpr StepRow kLevels[] = {
    // 0: Shop for groceries and bring them home.
    {0, levelComplete, "Walk to the grocery store.", casual, kSpawn, nullptr, kNone, nullptr,
     nullptr, nullptr},
    {0, itemPicker, "Collect your groceries at the counter.", casual, kStay, "GroceryBag",
     kShopKeeper, nullptr, nullptr, "pickItemAndOpenPanel: buying six foods in the shop"},
    {0, NextStep, "Head back home.", casual, kStay, nullptr, kNone, nullptr, nullptr, nullptr},
    {0, itemDrop, "Put the groceries away in the kitchen.", casual, kSpawn, "GroceryBag", kNone,
     nullptr, nullptr, nullptr},

    // 1: Watch a movie with John.
    {1, itemPicker, "Take the popcorn from the kitchen.", casual, kSpawn, "Popcorn", kNone, nullptr,
     nullptr, nullptr},
    {1, itemDrop, "Put the popcorn on the sofa table.", casual, kStay, "Popcorn", kNone, nullptr,
     nullptr, nullptr},
    {1, workWithItem, "Turn on the TV.", casual, kStay, "TV", kNone, "Pressing", "On", nullptr},
    {1, NextStep, "Buy your pills in the shop.", casual, kStay, nullptr, kNone, nullptr, nullptr,
     "pickItemAndOpenPanel: buying four pills in the shop"},
    {1, NextStep, "Sit with John and enjoy the movie.", casual, kStay, nullptr, kNone, nullptr,
     nullptr, "the movie cutscene"},

    // 2: Take your pill and stay ready for the emergency.
    {2, itemPicker, "Take your pill.", TrackSuit, kSpawn, "Pill", kSupplement, nullptr, nullptr,
     nullptr},
    {2, DrinkingWater, "Drink some water.", TrackSuit, kStay, "Glass", kNone, nullptr, nullptr,
     nullptr},
    {2, itemPicker, "Pick up the hospital bag.", TrackSuit, kStay, "HospitalBag", kParcel, nullptr,
     nullptr, nullptr},
    {2, levelComplete, "Wait by the front door for the emergency.", TrackSuit, kStay, nullptr,
     kNone, nullptr, nullptr, nullptr},

    // 3: Rush to the ambulance and drive to the hospital.
    {3, levelComplete, "Rush to the ambulance!", TrackSuit, kSpawn, nullptr, kNone, nullptr,
     nullptr, nullptr},
    {3, NextStep, "Drive to the hospital.", TrackSuit, kStay, nullptr, kNone, nullptr, nullptr,
     "enterCar and exitCar: the ambulance drive"},
    {3, levelComplete, "Hurry into the hospital.", TrackSuit, kSpawn, nullptr, kNone, nullptr,
     nullptr, nullptr},

    // 4: Prescription from Dr. Lily, medicine from the pharmacy, baby clothes back to her.
    {4, itemPicker, "Take the prescription from Dr. Lily.", casual, kSpawn, "Prescription", kNone,
     nullptr, nullptr, nullptr},
    {4, itemPicker, "Buy the medicine at the pharmacy.", casual, kStay, "Medicine",
     kShopKeeper | kPharmacy, nullptr, nullptr, nullptr},
    {4, itemPicker, "Pick up the baby clothes.", casual, kStay, "BabyClothes", kHanger, nullptr,
     nullptr, nullptr},
    {4, itemDrop, "Bring the baby clothes to Dr. Lily.", casual, kStay, "BabyClothes", kHanger,
     nullptr, nullptr, nullptr},

    // 5: Get ready to meet your baby at the hospital.
    {5, workWithItem, "Freshen up at the mirror.", casual, kSpawn, "Mirror", kNone, "MakeUp", "Lit",
     nullptr},
    {5, NextStep, "Go to the hospital.", casual, kStay, nullptr, kNone, nullptr, nullptr,
     "enterCar and exitCar: the drive"},
    {5, levelComplete, "Walk into the nursery to meet your baby.", casual, kSpawn, nullptr, kNone,
     nullptr, nullptr, nullptr},
};

}  // namespace

std::span<const StepRow> AngelLevels() {
    return kLevels;
}

}  // namespace momsim::scenes
