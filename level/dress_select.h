#pragma once

#include "platform/object.h"
#include "platform/physics.h"

namespace momsim {

// A changing point: the first time the player walks in, it records the dress of its own tag
// ("DressOne" or "DressTwo") and starts the outfit change. Each point works once.
class DressSelect : public Component {
public:
    float triggerCooldown = 1;  // seconds between two counted entries
    float lastTriggerTime = 0;
    bool hasTriggered = false;

    void OnTriggerEnter(Collider& other) override;
};

}  // namespace momsim
