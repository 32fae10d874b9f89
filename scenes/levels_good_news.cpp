/*
 * Holds the seven levels of one story mode as plain data: a table of steps, grouped by level
 * number from 0 to 6, which GoodNewsLevels hands out as a read-only view. The main game scene
 * keeps that function in its mode table and passes the rows to the level builder, so changing a
 * step means editing a row, not code. Each level opens with a kSpawn row, and a kSpawn row gives a
 * second position besides the checkpoint's. A level may spawn again halfway, and in this table the
 * outfit changes within a level only on such a row.
 */
#include "scenes/level_builder.h"

namespace momsim::scenes {

namespace {

using enum ObjectiveHandler::objectiveType;
using enum LevelManager::Objectives::requiredMother;
using enum StepRow::Flag;
using enum RoomId;

// "GoodNews": the news is shared. Columns as in the first mode's table.
constexpr StepRow kLevels[] = {
    // 0: Cook a celebration feast to announce the big news.
    {0, itemPicker, "Take the vegetables from the fridge.", yellowTrackSuit, kSpawn, "Vegetables",
     kNone, nullptr, nullptr, nullptr, At(kitchen, 12.3f, 5.8f, 0), At(kitchen, 11, 0.8f)},
    {0, itemDrop, "Put the vegetables on the kitchen counter.", yellowTrackSuit, kStay,
     "Vegetables", kNone, nullptr, nullptr, nullptr, At(kitchen, 8.5f, 6, 0)},
    {0, workWithItem, "Cook the celebration feast on the stove.", yellowTrackSuit, kStay, "Stove",
     kNone, "Cooking", "On", nullptr, At(kitchen, 4.5f, 6, 0)},
    {0, DinnerTime, "Serve the feast and call everyone to the table.", yellowTrackSuit, kStay,
     nullptr, kNone, nullptr, nullptr, nullptr, At(kitchen, 1.8f, 2.5f, 90)},
    {0, levelComplete, "Announce the big news!", yellowTrackSuit, kStay, nullptr, kNone, nullptr,
     nullptr, nullptr, At(kitchen, 8.2f, 2.5f, 270)},

    // 1: Get ready with a fresh look and a touch of beauty.
    {1, levelComplete, "Go to the dressing room.", yellowTrackSuit, kSpawn, nullptr, kNone, nullptr,
     nullptr, nullptr, At(dressingRoom, 1.5f, 1.6f, 0), At(bedroom, 5, 2)},
    {1, NextStep, "Change into a fresh outfit.", yellowTrackSuit, kStay, nullptr, kNone, nullptr,
     nullptr, "ClothSelect: the changing point", At(dressingRoom, 1.5f, 5.2f, 270)},
    {1, workWithItem, "Put on your make-up at the mirror.", MiniSkirt, kSpawn, "Mirror", kNone,
     "MakeUp", "Lit", nullptr, At(dressingRoom, 4.6f, 5.2f, 0), At(dressingRoom, 4.2f, 1.6f)},
    {1, levelComplete, "Go and surprise John.", MiniSkirt, kStay, nullptr, kNone, nullptr, nullptr,
     nullptr, At(livingRoom, 5.5f, 2, 270)},

    // 2: Deliver the news to John at dinner with a card and a flower.
    {2, itemPicker, "Pick up the card for John.", PantShirt, kSpawn, "Card", kNone, nullptr,
     nullptr, nullptr, At(livingRoom, 9.5f, 6, 0), At(livingRoom, 6, 6)},
    {2, itemPicker, "Pick up the flower from the vase.", PantShirt, kStay, "Flower", kNone, nullptr,
     nullptr, nullptr, At(livingRoom, 9.4f, 0.9f, 90)},
    {2, DinnerTime, "Sit down at the dinner table with John.", PantShirt, kStay, nullptr, kNone,
     nullptr, nullptr, nullptr, At(kitchen, 1.8f, 2.5f, 90)},
    {2, itemDrop, "Give John the card.", PantShirt, kStay, "Card", kNone, nullptr, nullptr, nullptr,
     At(kitchen, 8.2f, 2.5f, 270)},
    {2, itemDrop, "Give John the flower.", PantShirt, kStay, "Flower", kNone, nullptr, nullptr,
     nullptr, At(kitchen, 5, 4.3f, 180)},

    // 3: Get ready, see John off to work and look after yourself.
    {3, workWithItem, "Make John's breakfast.", PantShirt, kSpawn, "Toaster", kNone, "Cooking",
     "On", nullptr, At(kitchen, 11.3f, 3, 90), At(kitchen, 9, 0.8f)},
    {3, levelComplete, "Walk to the shop.", PantShirt, kStay, nullptr, kNone, nullptr, nullptr,
     nullptr, At(shop, 8.5f, 2, 0)},
    {3, pickItemAndOpenPanel, "Buy two track suits in the shop.", PantShirt, kStay, "Card", kPanel,
     nullptr, nullptr, nullptr, At(shop, 4, 4.5f, 180)},
    {3, levelComplete, "Go for a walk in your new track suit.", TrackSuit, kSpawn, nullptr, kNone,
     nullptr, nullptr, nullptr, At(street, 60, 3), At(shop, 11.5f, 4)},

    // 4: Drink in the kitchen, fetch the parcel, open it in the bedroom.
    {4, DrinkingWater, "Drink a glass of water in the kitchen.", yellowTrackSuit, kSpawn, "Glass",
     kNone, nullptr, nullptr, nullptr, At(kitchen, 10.5f, 6, 0), At(kitchen, 10.5f, 3)},
    {4, itemPicker, "Grab the parcel at the door.", yellowTrackSuit, kStay, "Parcel", kParcel,
     nullptr, nullptr, nullptr, At(hall, 2, 1.5f, 270)},
    {4, itemDrop, "Take the parcel to the bedroom.", yellowTrackSuit, kStay, "Parcel", kParcel,
     nullptr, nullptr, nullptr, At(bedroom, 3, 3.2f, 0)},
    {4, workWithItem, "Open the parcel and see what's inside.", yellowTrackSuit, kStay, "Parcel",
     kNone, "Opening", "Open", nullptr, At(bedroom, 6.8f, 3.8f, 270)},

    // 5: Get organized and ready in your new outfit.
    {5, workWithItem, "Make your bed.", yellowTrackSuit, kSpawn, "Bed", kNone, "Tidying", "Made",
     nullptr, At(bedroom, 3, 3.2f, 0), At(bedroom, 6, 1.2f)},
    {5, itemPicker, "Take your new outfit from the wardrobe.", yellowTrackSuit, kStay, "Outfit",
     kHanger, nullptr, nullptr, nullptr, At(bedroom, 7.6f, 4.5f, 90)},
    {5, itemDrop, "Hang the outfit by the mirror.", yellowTrackSuit, kStay, "Outfit", kHanger,
     nullptr, nullptr, nullptr, At(dressingRoom, 4.6f, 5.2f, 0)},
    {5, NextStep, "Change into your new outfit.", yellowTrackSuit, kStay, nullptr, kNone, nullptr,
     nullptr, "ClothSelect: the changing point", At(dressingRoom, 1.5f, 5.2f, 270)},
    {5, levelComplete, "Step out in your new outfit.", TrackSuit, kSpawn, nullptr, kNone, nullptr,
     nullptr, nullptr, At(driveway, 6, 8.5f, 225), At(dressingRoom, 4.2f, 1.6f)},

    // 6: Take your pill, drink some water, then meet John in the bedroom.
    {6, itemPicker, "Take your pill.", yellowTrackSuit, kSpawn, "Pill", kSupplement, nullptr,
     nullptr, nullptr, At(kitchen, 11.3f, 2.4f, 90), At(kitchen, 7.5f, 5)},
    {6, DrinkingWater, "Drink a glass of water.", yellowTrackSuit, kStay, "Glass", kNone, nullptr,
     nullptr, nullptr, At(kitchen, 10.5f, 6, 0)},
    {6, levelComplete, "Head to the bedroom to meet John.", yellowTrackSuit, kStay, nullptr, kNone,
     nullptr, nullptr, nullptr, At(bedroom, 5, 2)},
};

}  // namespace

// The mode's entry point takes no arguments, so its address fits the rows pointer in the main game
// scene's ModeTable. That scene may call it several times in one build, to check the chosen level
// index against the level count and to build the levels, which is cheap because no row is copied.
// Level numbers are zero-based like that index: 3 is the level with the breakfast, the shop and
// the new track suit, while 7 lies past the last level, 6, and makes the scene build every level
// instead.
std::span<const StepRow> GoodNewsLevels() {
    // The array turns into a span that carries its address and its row count, so adding or
    // removing a row needs no change here. kLevels is a constant at namespace scope and lives as
    // long as the program, so callers may keep the span; a table local to this function would
    // leave it dangling. The unnamed namespace lets another mode's file use the name kLevels too.
    return kLevels;
}

}  // namespace momsim::scenes
