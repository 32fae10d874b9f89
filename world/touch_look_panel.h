#pragma once

#include "platform/math.h"
#include "platform/object.h"

namespace momsim {

// The full-screen look panel: turns the drag of one finger into a smoothed 2D look vector (x
// and y of a Vector3, z unused) that the free-look camera reads. Touches are in pixels.
class TouchLookPanel : public Component {
public:
    bool lookEnabled = true;  // off: no look at all
    // The vector goes back to zero this long (game seconds) after the finger stops moving.
    static constexpr float kStillReset = 2;

    void Update() override;
    void OnDisable() override;

    const Vector3& lookVector() const { return look_; }
    int trackedFinger() const { return tracked_; }

private:
    void Release();

    Vector3 look_;
    int tracked_ = -1;
    double stillSince_ = -1;  // game time the tracked finger was first seen not moving
};

}  // namespace momsim
