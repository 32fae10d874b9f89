#pragma once

#include <vector>

#include "platform/object.h"

namespace momsim {

struct Vector2 {
    float x = 0, y = 0;
    bool operator==(const Vector2&) const = default;
};

// A flat convex shape in its object's x-y plane (a wheel segment, a pointer, a pin). Only the
// overlap test the fortune wheel needs: no bodies, no step of its own.
class Collider2D final : public Component {
public:
    // Corners of a convex polygon in local coordinates, in either winding order.
    std::vector<Vector2> points;

    // The corners after the object's world position, rotation and scale.
    std::vector<Vector2> WorldPoints() const;
    // The same into `out`, whose storage is reused: for a caller asking every frame.
    void WorldPoints(std::vector<Vector2>& out) const;
    // The same for a caller that already knows this object's world transform.
    void WorldPoints(const Transform::World& world, std::vector<Vector2>& out) const;
    bool Overlaps(const Collider2D& other) const;
};

// The world transform of `g`, bit for bit what g.transform.world() gives, for a caller that
// already holds `top`'s world transform this frame: only the links below `top` are composed.
// An object not under `top` is walked to its root as usual.
Transform::World WorldUnder(const GameObject& top, const Transform::World& topWorld,
                            const GameObject& g);

// Separating-axis test of two convex polygons. Shapes that only touch along an edge or at a
// corner do not overlap, so neighbouring wedges of a disc never both claim a point on their
// shared edge.
bool ConvexOverlap(const std::vector<Vector2>& a, const std::vector<Vector2>& b);

// A wedge of a disc centred on the local +x axis: the centre, then the arc from -half to +half
// degrees in `steps` pieces. Convex while the wedge spans 180 degrees or less.
std::vector<Vector2> Wedge(float radius, float halfAngleDegrees, int steps);

}  // namespace momsim
