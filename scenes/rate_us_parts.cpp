#include "scenes/rate_us_parts.h"

namespace momsim::scenes {

// Empty until the dialog is built.
void BuildRateUsDialog(GameObject&) {}

}  // namespace momsim::scenes
