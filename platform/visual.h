#pragma once

#include <cstdint>

#include "platform/math.h"
#include "platform/object.h"

namespace momsim {

// Linear 0..1 colour with alpha.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    // 0xRRGGBB, opaque.
    static constexpr Color Hex(uint32_t rgb) {
        return {float((rgb >> 16) & 0xff) / 255.0f, float((rgb >> 8) & 0xff) / 255.0f,
                float(rgb & 0xff) / 255.0f, 1.0f};
    }
};

enum class VisualShape { Box, Cylinder, Capsule, Plane };

// How an object looks in the window: a plain lit shape. Headless nothing is drawn; the scene
// builders attach it so that a person can see the places, the player and the items.
class Visual final : public Component {
public:
    VisualShape shape = VisualShape::Box;
    Vector3 size = Vector3::one();  // full extents in local units, centred on `offset`
    Vector3 offset;                 // from the object's position, in local units
    Color color;
    // Items float their name above them when the player comes near.
    bool showLabel = false;
};

// The eye the window draws the world through: the enabled camera on an active object with the
// highest depth. It looks along its object's forward axis.
class Camera final : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.1f;
    float farClip = 200;
    int depth = 0;
};

}  // namespace momsim
