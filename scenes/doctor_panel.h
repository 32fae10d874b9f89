#pragma once

#include "platform/object.h"

namespace momsim {
class GameManager;
}

namespace momsim::scenes {

// The doctor and shop panel of the game scene: one hidden object that is the controller's
// `doctorPanel`, the store's `StorePanel` and the object carrying DoctorManager.
GameObject& BuildDoctorPanel(GameManager& gm, GameObject& canvas);

}  // namespace momsim::scenes
