#pragma once

#include "platform/object.h"

namespace momsim {

// A ceiling fan: turns about its own up axis by `spinSpeed` degrees every frame.
class Fan : public Component {
public:
    float spinSpeed = 10;
    void Update() override;

private:
    // The turn of one frame, worked out again only when the speed changes.
    float turnSpeed_ = 0;
    Quaternion turn_ = Quaternion::Euler(0, 0, 0);
};

}  // namespace momsim
