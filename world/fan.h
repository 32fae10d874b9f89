#pragma once

#include "platform/object.h"

namespace momsim {

// A ceiling fan: turns about its own up axis by `spinSpeed` degrees every frame.
class Fan : public Component {
public:
    float spinSpeed = 10;
    void Update() override;
};

}  // namespace momsim
