/*
 * Follows one finger by its id from touch to lift and blends its per-frame drag into the look
 * vector. Other fingers are ignored meanwhile. Lifting, disabling the component or switching the
 * look off all clear the vector, the finger and the stillness clock together.
 */
#include "world/touch_look_panel.h"

#include <algorithm>

#include "platform/engine.h"

namespace momsim {

void TouchLookPanel::Release() {
    look_ = {};
    tracked_ = -1;
    stillSince_ = -1;
}

void TouchLookPanel::OnDisable() {
    Release();
}

void TouchLookPanel::Update() {
    if (!lookEnabled) {
        Release();
        return;
    }
    const InputState& in = Input();
    // The count may be negative or exceed the list, so it is bounded at both ends before indexing.
    const size_t fingers =
        std::min(in.touches.size(), static_cast<size_t>(std::max(in.touchCount, 0)));
    const Touch* finger = nullptr;
    for (size_t i = 0; i < fingers; ++i)
        if (in.touches[i].fingerId == tracked_) finger = &in.touches[i];
    if (!finger && tracked_ < 0 && fingers > 0) {
        finger = &in.touches[0];
        tracked_ = finger->fingerId;
    }
    if (!finger) {
        // Lifted.
        if (tracked_ >= 0) Release();
        return;
    }

    const Vector3 drag{finger->deltaPosition.x, finger->deltaPosition.y, 0};
    const double now = Time().time;
    if (drag.x != 0 || drag.y != 0) {
        // At 0.02 s a frame the look moves a tenth of the way to the drag; from 0.2 s up it takes
        // the drag whole.
        look_ = Vector3::Lerp(look_, drag, std::min(Time().deltaTime * 5, 1.0f));
        stillSince_ = -1;
        return;
    }
    if (stillSince_ < 0) stillSince_ = now;
    // Times come from the frame count, so allow for rounding at the exact moment.
    if (now - stillSince_ >= kStillReset - 1e-9) look_ = {};
}

}  // namespace momsim
