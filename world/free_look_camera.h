#pragma once

#include "platform/follow_camera.h"
#include "platform/object.h"
#include "world/touch_look_panel.h"

namespace momsim {

// Drives the follow camera from the look panel: the look's x turns the followed player (so the
// stick's forward is always where the camera looks), its y tilts the camera.
class FreeLookCamera : public Component {
public:
    Ref<TouchLookPanel> lookPanel;
    Ref<FollowCamera> rig;
    float turnSpeed = 6;  // degrees per second for each pixel of look
    float tiltSpeed = 3;
    float minPitch = -10;
    float maxPitch = 60;

    void OnEnable() override;
    void Update() override;
};

}  // namespace momsim
