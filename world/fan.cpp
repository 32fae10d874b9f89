#include "world/fan.h"

namespace momsim {

void Fan::Update() {
    transform().localRotation = transform().localRotation * Quaternion::Euler(0, spinSpeed, 0);
}

}  // namespace momsim
