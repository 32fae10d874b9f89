#include "platform/physics2d.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace momsim {

namespace {

constexpr float kEpsilon = 1e-5f;

// Whether the projections of both shapes on the normals of `edges` leave a gap on some axis.
bool Separated(const std::vector<Vector2>& edges, const std::vector<Vector2>& a,
               const std::vector<Vector2>& b) {
    for (size_t i = 0; i < edges.size(); ++i) {
        const Vector2& p = edges[i];
        const Vector2& q = edges[i + 1 < edges.size() ? i + 1 : 0];
        const Vector2 axis{-(q.y - p.y), q.x - p.x};
        if (axis.x == 0 && axis.y == 0) continue;
        auto project = [&](const std::vector<Vector2>& shape, float& lo, float& hi) {
            lo = std::numeric_limits<float>::max();
            hi = std::numeric_limits<float>::lowest();
            for (const Vector2& v : shape) {
                const float d = v.x * axis.x + v.y * axis.y;
                lo = std::min(lo, d);
                hi = std::max(hi, d);
            }
        };
        float aLo, aHi, bLo, bHi;
        project(a, aLo, aHi);
        project(b, bLo, bHi);
        const float scale = std::sqrt(axis.x * axis.x + axis.y * axis.y);
        if (aHi <= bLo + kEpsilon * scale || bHi <= aLo + kEpsilon * scale) return true;
    }
    return false;
}

}  // namespace

bool ConvexOverlap(const std::vector<Vector2>& a, const std::vector<Vector2>& b) {
    if (a.size() < 3 || b.size() < 3) return false;
    // Boxes apart by a gap mean shapes apart: the cheap answer for most pairs of a turning disc.
    // Boxes that only touch go on to the full test, which knows touching from overlapping.
    auto box = [](const std::vector<Vector2>& shape, Vector2& lo, Vector2& hi) {
        lo = hi = shape.front();
        for (const Vector2& v : shape) {
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
        }
    };
    Vector2 aLo, aHi, bLo, bHi;
    box(a, aLo, aHi);
    box(b, bLo, bHi);
    if (aHi.x < bLo.x || bHi.x < aLo.x || aHi.y < bLo.y || bHi.y < aLo.y) return false;
    return !Separated(a, a, b) && !Separated(b, a, b);
}

std::vector<Vector2> Wedge(float radius, float halfAngleDegrees, int steps) {
    constexpr float kRad = 3.14159265358979f / 180.0f;
    steps = std::max(steps, 1);
    std::vector<Vector2> out{{0, 0}};
    for (int i = 0; i <= steps; ++i) {
        const float a = (-halfAngleDegrees +
                         2 * halfAngleDegrees * static_cast<float>(i) / static_cast<float>(steps)) *
                        kRad;
        out.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return out;
}

std::vector<Vector2> Collider2D::WorldPoints() const {
    std::vector<Vector2> out;
    WorldPoints(out);
    return out;
}

Transform::World WorldUnder(const GameObject& top, const Transform::World& topWorld,
                            const GameObject& g) {
    if (&g == &top) return topWorld;
    const Transform& t = g.transform;
    const GameObject* parent = g.parent();
    if (!parent) return {t.localPosition(), t.localRotation(), t.localScale()};
    // The same composition as Transform::world, so the result is the same to the bit.
    return t.Under(WorldUnder(top, topWorld, *parent));
}

void Collider2D::WorldPoints(std::vector<Vector2>& out) const {
    // One walk up the parents for all three, with the same values as reading them apart.
    WorldPoints(transform().world(), out);
}

void Collider2D::WorldPoints(const Transform::World& w, std::vector<Vector2>& out) const {
    out.clear();
    out.reserve(points.size());
    for (const Vector2& p : points) {
        const Vector3 v = w.position + w.rotation * Vector3{p.x * w.scale.x, p.y * w.scale.y, 0};
        out.push_back({v.x, v.y});
    }
}

bool Collider2D::Overlaps(const Collider2D& other) const {
    return ConvexOverlap(WorldPoints(), other.WorldPoints());
}

}  // namespace momsim
