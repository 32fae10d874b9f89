#pragma once

#include "platform/object.h"

namespace momsim::scenes {
// The rate-us dialog inside the menu's rate-us container.
void BuildRateUsDialog(GameObject& rateuscontainer);
}  // namespace momsim::scenes
