#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/math.h"

namespace momsim {

struct Touch {
    int fingerId = 0;
    Vector3 position;
    Vector3 deltaPosition;
};

// Filled by the driver once per frame; the edge sets (down, up) last one frame.
struct InputState {
    int touchCount = 0;
    std::vector<Touch> touches;
    Vector3 pointerPosition;
    Vector3 pointerDelta;
    float scroll = 0;
    bool buttonDown = false, buttonHeld = false, buttonUp = false;
    std::set<std::string> keysDown, keysHeld, keysUp;
    float horizontal = 0, vertical = 0;

    bool GetKey(const std::string& k) const { return keysHeld.count(k) > 0; }
    bool GetKeyDown(const std::string& k) const { return keysDown.count(k) > 0; }
    bool GetKeyUp(const std::string& k) const { return keysUp.count(k) > 0; }
    float GetAxis(const std::string& axis) const {
        if (axis == "Horizontal") return horizontal;
        if (axis == "Vertical") return vertical;
        return 0;
    }
    // Edges and one-frame motion end with the frame.
    void EndFrame() {
        // Most frames no key went down or up, and clearing an empty set still walks its tree.
        if (!keysDown.empty()) keysDown.clear();
        if (!keysUp.empty()) keysUp.clear();
        buttonDown = buttonUp = false;
        pointerDelta = {};
        scroll = 0;
        for (auto& t : touches)
            t.deltaPosition = {};
    }
};

}  // namespace momsim
