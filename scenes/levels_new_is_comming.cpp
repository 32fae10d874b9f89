#include "scenes/level_builder.h"

namespace momsim::scenes {

namespace {

using enum ObjectiveHandler::objectiveType;
using enum LevelManager::Objectives::requiredMother;
using enum StepRow::Flag;
using enum RoomId;

// "NewIsComming": the pregnancy is confirmed. Columns: level, type, popup line, outfit, spawn,
// item, flags, player animation, item animation, what a stand-in row replaces, where the
// checkpoint stands and, on a spawn row, where she appears. The last row of each level is its
// closing entry.
constexpr StepRow kLevels[] = {
    // 0: Wake up your husband and kids.
    {0, workWithItem, "Wake up John.", blueTrackSuit, kSpawn, "HusbandBed", kNone, "WakeUp",
     "Awake", nullptr, At(bedroom, 3, 3.2f, 0), At(bedroom, 7, 2)},
    {0, workWithItem, "Wake up the kids.", blueTrackSuit, kStay, "KidsBed", kNone, "WakeUp",
     "Awake", nullptr, At(childrensRoom, 2.5f, 5, 270)},
    {0, levelComplete, "Walk out of the bedroom.", blueTrackSuit, kStay, nullptr, kNone, nullptr,
     nullptr, nullptr, At(hall, 5, 1.5f)},

    // 1: Book an appointment online with a doctor.
    {1, itemPicker, "Pick up your phone.", casual, kSpawn, "Phone", kNone, nullptr, nullptr,
     nullptr, At(bedroom, 4.6f, 5.1f, 0), At(bedroom, 7, 2)},
    {1, pickItemAndOpenPanel, "Book a doctor's appointment on the laptop.", casual, kStay, "Laptop",
     kPanel, nullptr, nullptr, nullptr, At(livingRoom, 9.5f, 6, 0)},
    {1, levelComplete, "Appointment booked. Get ready to leave.", casual, kStay, nullptr, kNone,
     nullptr, nullptr, nullptr, At(hall, 2, 1.5f, 270)},

    // 2: Walk your way to the car and drive to the hospital.
    {2, levelComplete, "Walk to the car.", casual, kSpawn, nullptr, kNone, nullptr, nullptr,
     nullptr, At(driveway, 6, 8.5f, 225), At(hall, 3, 1.5f)},
    {2,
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
    {2, exitCar, "Drive to the hospital.", casual, kStay, nullptr, kNone, nullptr, nullptr, nullptr,
     At(street, 66, 5)},
    {2, levelComplete, "Walk into the hospital.", casual, kSpawn, nullptr, kNone, nullptr, nullptr,
     nullptr, At(reception, 9, 3), At(street, 75, 5)},

    // 3: Confirm your appointment at the reception and proceed to the doctor's room.
    {3, pickItemAndOpenPanel, "Confirm your appointment at the reception.", casual, kSpawn, nullptr,
     kCutscene | kNurseSlip, nullptr, nullptr, nullptr, At(reception, 4.5f, 6.2f, 0),
     At(reception, 9, 1.5f)},
    {3, itemPicker, "Take the paper slip from the nurse.", casual, kStay, "PaperSlip", kNone,
     nullptr, nullptr, nullptr, At(reception, 8, 8, 270)},
    {3, levelComplete, "Proceed to the doctor's room.", casual, kStay, nullptr, kNone, nullptr,
     nullptr, nullptr, At(doctorsRoom, 6, 3)},

    // 4: Complete your tests in the radiology room and return to the doctor.
    {4, levelComplete, "Go to the radiology room.", casual, kSpawn, nullptr, kNone, nullptr,
     nullptr, nullptr, At(radiology, 8.5f, 3.5f, 270), At(doctorsRoom, 3, 2)},
    {4, MrimachineCutScene, "Lie down on the MRI machine for your tests.", casual, kStay, nullptr,
     kCutscene | kCharged, nullptr, nullptr, nullptr, At(radiology, 4.6f, 3.6f, 90)},
    {4, levelComplete, "Return to the doctor.", casual, kStay, nullptr, kNone, nullptr, nullptr,
     nullptr, At(doctorsRoom, 6, 3)},

    // 5: Visit the pharmacy to pick up your prescription and buy the medicines you need.
    {5, itemPicker, "Take your prescription from the doctor.", casual, kSpawn, "Prescription",
     kNone, nullptr, nullptr, nullptr, At(doctorsRoom, 6, 4.4f, 0), At(doctorsRoom, 2.5f, 2)},
    {5, levelComplete, "Walk to the pharmacy.", casual, kStay, nullptr, kNone, nullptr, nullptr,
     nullptr, At(pharmacy, 3, 6.5f, 90)},
    {5, itemPicker, "Buy your medicines at the pharmacy counter.", casual, kStay, "Medicines",
     kShopKeeper | kPharmacy, nullptr, nullptr, nullptr, At(pharmacy, 14.8f, 6.5f, 90)},
    {5, levelComplete, "Walk out of the hospital.", casual, kStay, nullptr, kNone, nullptr, nullptr,
     nullptr, At(street, 75, 5, 180)},

    // 6: Complete your shopping and bring home a special surprise.
    {6, itemPicker, "Buy the special surprise at the pharmacy.", casual, kSpawn, "SurpriseBox",
     kShopKeeper | kPharmacy, nullptr, nullptr, nullptr, At(pharmacy, 14.8f, 6.5f, 90),
     At(pharmacy, 10, 6.5f)},
    {6,
     enterCar,
     "Get in the car.",
     casual,
     kStay,
     nullptr,
     kNone,
     nullptr,
     nullptr,
     nullptr,
     At(street, 70, 4.8f, 0),
     {},
     At(street, 66, 8)},
    {6, exitCar, "Drive back home.", casual, kStay, nullptr, kNone, nullptr, nullptr, nullptr,
     At(driveway, 4.5f, 2)},
    {6, itemDrop, "Hide the surprise on the bedside table.", casual, kSpawn, "SurpriseBox", kNone,
     nullptr, nullptr, nullptr, At(bedroom, 4.6f, 5.1f, 0), At(bedroom, 2, 1.5f)},
    {6, levelComplete, "Wait for John in the bedroom.", casual, kStay, nullptr, kNone, nullptr,
     nullptr, nullptr, At(bedroom, 7, 2)},
};

}  // namespace

std::span<const StepRow> NewIsCommingLevels() {
    return kLevels;
}

}  // namespace momsim::scenes
