#include "scenes/level_builder.h"

namespace momsim::scenes {

namespace {

using enum ObjectiveHandler::objectiveType;
using enum LevelManager::Objectives::requiredMother;
using enum StepRow::Flag;

// "GoodNews": the news is shared. Columns as in the first mode's table.
constexpr StepRow kLevels[] = {
    // 0: Cook a celebration feast to announce the big news.
    {0, itemPicker, "Take the vegetables from the fridge.", yellowTrackSuit, kSpawn, "Vegetables",
     kNone, nullptr, nullptr, nullptr},
    {0, itemDrop, "Put the vegetables on the kitchen counter.", yellowTrackSuit, kStay,
     "Vegetables", kNone, nullptr, nullptr, nullptr},
    {0, workWithItem, "Cook the celebration feast on the stove.", yellowTrackSuit, kStay, "Stove",
     kNone, "Cooking", "On", nullptr},
    {0, NextStep, "Serve the feast and call everyone to the table.", yellowTrackSuit, kStay,
     nullptr, kNone, nullptr, nullptr, "DinnerTime: the family walks to dinner"},
    {0, levelComplete, "Announce the big news!", yellowTrackSuit, kStay, nullptr, kNone, nullptr,
     nullptr, nullptr},

    // 1: Get ready with a fresh look and a touch of beauty.
    {1, levelComplete, "Go to the dressing room.", yellowTrackSuit, kSpawn, nullptr, kNone, nullptr,
     nullptr, nullptr},
    {1, NextStep, "Change into a fresh outfit.", yellowTrackSuit, kStay, nullptr, kNone, nullptr,
     nullptr, "ClothSelect: the changing point"},
    {1, workWithItem, "Put on your make-up at the mirror.", MiniSkirt, kSpawn, "Mirror", kNone,
     "MakeUp", "Lit", nullptr},
    {1, levelComplete, "Go and surprise John.", MiniSkirt, kStay, nullptr, kNone, nullptr, nullptr,
     nullptr},

    // 2: Deliver the news to John at dinner with a card and a flower.
    {2, itemPicker, "Pick up the card for John.", PantShirt, kSpawn, "Card", kNone, nullptr,
     nullptr, nullptr},
    {2, itemPicker, "Pick up the flower from the vase.", PantShirt, kStay, "Flower", kNone, nullptr,
     nullptr, nullptr},
    {2, NextStep, "Sit down at the dinner table with John.", PantShirt, kStay, nullptr, kNone,
     nullptr, nullptr, "DinnerTime: the family walks to dinner"},
    {2, itemDrop, "Give John the card.", PantShirt, kStay, "Card", kNone, nullptr, nullptr,
     nullptr},
    {2, itemDrop, "Give John the flower.", PantShirt, kStay, "Flower", kNone, nullptr, nullptr,
     nullptr},

    // 3: Get ready, see John off to work and look after yourself.
    {3, workWithItem, "Make John's breakfast.", PantShirt, kSpawn, "Toaster", kNone, "Cooking",
     "On", nullptr},
    {3, itemPicker, "Take John's office bag.", PantShirt, kStay, "OfficeBag", kNone, nullptr,
     nullptr, nullptr},
    {3, itemDrop, "Hand John his bag at the door.", PantShirt, kStay, "OfficeBag", kNone, nullptr,
     nullptr, nullptr},
    {3, NextStep, "Buy two track suits in the shop.", PantShirt, kStay, nullptr, kNone, nullptr,
     nullptr, "pickItemAndOpenPanel: the shop's clothes"},
    {3, levelComplete, "Go for a walk in your new track suit.", TrackSuit, kSpawn, nullptr, kNone,
     nullptr, nullptr, nullptr},

    // 4: Drink in the kitchen, fetch the parcel, open it in the bedroom.
    {4, DrinkingWater, "Drink a glass of water in the kitchen.", yellowTrackSuit, kSpawn, "Glass",
     kNone, nullptr, nullptr, nullptr},
    {4, itemPicker, "Grab the parcel at the door.", yellowTrackSuit, kStay, "Parcel", kParcel,
     nullptr, nullptr, nullptr},
    {4, itemDrop, "Take the parcel to the bedroom.", yellowTrackSuit, kStay, "Parcel", kParcel,
     nullptr, nullptr, nullptr},
    {4, workWithItem, "Open the parcel and see what's inside.", yellowTrackSuit, kStay, "Parcel",
     kNone, "Opening", "Open", nullptr},

    // 5: Get organized and ready in your new outfit.
    {5, workWithItem, "Make your bed.", yellowTrackSuit, kSpawn, "Bed", kNone, "Tidying", "Made",
     nullptr},
    {5, itemPicker, "Take your new outfit from the wardrobe.", yellowTrackSuit, kStay, "Outfit",
     kHanger, nullptr, nullptr, nullptr},
    {5, itemDrop, "Hang the outfit by the mirror.", yellowTrackSuit, kStay, "Outfit", kHanger,
     nullptr, nullptr, nullptr},
    {5, NextStep, "Change into your new outfit.", yellowTrackSuit, kStay, nullptr, kNone, nullptr,
     nullptr, "ClothSelect: the changing point"},
    {5, levelComplete, "Step out in your new outfit.", TrackSuit, kSpawn, nullptr, kNone, nullptr,
     nullptr, nullptr},

    // 6: Take your pill, drink some water, then meet John in the bedroom.
    {6, itemPicker, "Take your pill.", yellowTrackSuit, kSpawn, "Pill", kSupplement, nullptr,
     nullptr, nullptr},
    {6, DrinkingWater, "Drink a glass of water.", yellowTrackSuit, kStay, "Glass", kNone, nullptr,
     nullptr, nullptr},
    {6, levelComplete, "Head to the bedroom to meet John.", yellowTrackSuit, kStay, nullptr, kNone,
     nullptr, nullptr, nullptr},
};

}  // namespace

std::span<const StepRow> GoodNewsLevels() {
    return kLevels;
}

}  // namespace momsim::scenes
