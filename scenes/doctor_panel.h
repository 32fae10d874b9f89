#pragma once

#include <span>

#include "platform/object.h"
#include "scenes/layouts.h"

namespace momsim {
class GameManager;
}

namespace momsim::scenes {

// The doctor and shop panel of the game scene: one hidden object that is the controller's
// `doctorPanel`, the store's `StorePanel` and the object carrying DoctorManager.
GameObject& BuildDoctorPanel(GameManager& gm, GameObject& canvas);

// Layouts: the whole doctor and shop panel (tabs, pages, list, hints, message), the driving
// controls, and an objective cutscene with or without its skip button.
std::span<const LayoutRow> DoctorPanelFullLayout();
std::span<const LayoutRow> CarControlsLayout();
std::span<const LayoutRow> CutsceneLayout(bool skippable);

}  // namespace momsim::scenes
