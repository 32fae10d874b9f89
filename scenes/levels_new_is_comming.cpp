#include "scenes/level_builder.h"

namespace momsim::scenes {

namespace {

using enum ObjectiveHandler::objectiveType;
using enum LevelManager::Objectives::requiredMother;
using enum StepRow::Flag;

// "NewIsComming": the pregnancy is confirmed. Columns: level, type, popup line, outfit, spawn,
// item, flags, player animation, item animation, and what a stand-in row replaces. The last row
// of each level is its closing entry.
constexpr StepRow kLevels[] = {
    // 0: Wake up your husband and kids.
    {0, workWithItem, "Wake up John.", blueTrackSuit, kSpawn, "HusbandBed", kNone, "WakeUp",
     "Awake", nullptr},
    {0, workWithItem, "Wake up the kids.", blueTrackSuit, kStay, "KidsBed", kNone, "WakeUp",
     "Awake", nullptr},
    {0, levelComplete, "Walk out of the bedroom.", blueTrackSuit, kStay, nullptr, kNone, nullptr,
     nullptr, nullptr},

    // 1: Book an appointment online with a doctor.
    {1, itemPicker, "Pick up your phone.", casual, kSpawn, "Phone", kNone, nullptr, nullptr,
     nullptr},
    {1, workWithItem, "Open the doctor's website on the laptop.", casual, kStay, "Laptop", kNone,
     "Typing", "ScreenOn", "pickItemAndOpenPanel: the doctor panel books the appointment"},
    {1, levelComplete, "Appointment booked. Get ready to leave.", casual, kStay, nullptr, kNone,
     nullptr, nullptr, nullptr},

    // 2: Walk your way to the car and drive to the hospital.
    {2, levelComplete, "Walk to the car.", casual, kSpawn, nullptr, kNone, nullptr, nullptr,
     nullptr},
    {2, NextStep, "Drive to the hospital.", casual, kStay, nullptr, kNone, nullptr, nullptr,
     "enterCar and exitCar: the drive"},
    {2, levelComplete, "Walk into the hospital.", casual, kSpawn, nullptr, kNone, nullptr, nullptr,
     nullptr},

    // 3: Confirm your appointment at the reception and proceed to the doctor's room.
    {3, workWithItem, "Confirm your appointment at the reception.", casual, kSpawn, "ReceptionDesk",
     kNone, "Talking", "Confirmed",
     "pickItemAndOpenPanel: the nurse's paper slip and the reception panel"},
    {3, itemPicker, "Take the paper slip from the nurse.", casual, kStay, "PaperSlip", kNone,
     nullptr, nullptr, nullptr},
    {3, levelComplete, "Proceed to the doctor's room.", casual, kStay, nullptr, kNone, nullptr,
     nullptr, nullptr},

    // 4: Complete your tests in the radiology room and return to the doctor.
    {4, levelComplete, "Go to the radiology room.", casual, kSpawn, nullptr, kNone, nullptr,
     nullptr, nullptr},
    {4, workWithItem, "Lie down on the MRI machine for your tests.", casual, kStay, "MriMachine",
     kNone, "LieDown", "Scanning", "MrimachineCutScene: the scan cutscene"},
    {4, levelComplete, "Return to the doctor.", casual, kStay, nullptr, kNone, nullptr, nullptr,
     nullptr},

    // 5: Visit the pharmacy to pick up your prescription and buy the medicines you need.
    {5, itemPicker, "Take your prescription from the doctor.", casual, kSpawn, "Prescription",
     kNone, nullptr, nullptr, nullptr},
    {5, levelComplete, "Walk to the pharmacy.", casual, kStay, nullptr, kNone, nullptr, nullptr,
     nullptr},
    {5, itemPicker, "Buy your medicines at the pharmacy counter.", casual, kStay, "Medicines",
     kShopKeeper | kPharmacy, nullptr, nullptr, nullptr},
    {5, levelComplete, "Walk out of the hospital.", casual, kStay, nullptr, kNone, nullptr, nullptr,
     nullptr},

    // 6: Complete your shopping and bring home a special surprise.
    {6, itemPicker, "Buy the special surprise at the pharmacy.", casual, kSpawn, "SurpriseBox",
     kShopKeeper | kPharmacy, nullptr, nullptr, nullptr},
    {6, NextStep, "Drive back home.", casual, kStay, nullptr, kNone, nullptr, nullptr,
     "enterCar and exitCar: the drive"},
    {6, itemDrop, "Hide the surprise on the bedside table.", casual, kSpawn, "SurpriseBox", kNone,
     nullptr, nullptr, nullptr},
    {6, levelComplete, "Wait for John in the bedroom.", casual, kStay, nullptr, kNone, nullptr,
     nullptr, nullptr},
};

}  // namespace

std::span<const StepRow> NewIsCommingLevels() {
    return kLevels;
}

}  // namespace momsim::scenes
