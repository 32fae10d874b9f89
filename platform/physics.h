#pragma once

#include <set>
#include <utility>
#include <vector>

#include "platform/object.h"

namespace momsim {

struct Bounds {
    Vector3 min, max;
    bool Intersects(const Bounds& o) const {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y &&
               min.z <= o.max.z && max.z >= o.min.z;
    }
    bool Contains(const Vector3& p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z &&
               p.z <= max.z;
    }
};

enum class ColliderShape { Box, Sphere };

// A box or sphere volume. Triggers report enter and exit against every other collider.
class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    ColliderShape shape = ColliderShape::Box;
    bool isTrigger = false;
    Vector3 center;
    Vector3 size = Vector3::one();  // box
    float radius = 0.5f;            // sphere

    Bounds bounds() const;
    bool Overlaps(const Collider& other) const;
    // Whether this collider takes part in the physics step now.
    bool live() const { return isActiveAndEnabled(); }
};

// Moves an object by a displacement, with gravity, stopped by static non-trigger boxes.
class CharacterController : public Component {
public:
    float radius = 0.4f;
    float height = 1.8f;
    float gravity = -9.81f;
    bool isGrounded = false;

    void Move(const Vector3& displacement);
    // Gravity is applied by Move's caller through SimpleMove, as walking code expects.
    void SimpleMove(const Vector3& velocity);

private:
    float verticalSpeed_ = 0;
};

// The trigger step: enter once on overlap, exit once on leaving; a collider that is disabled or
// whose object goes inactive ends its overlaps silently.
class PhysicsWorld {
public:
    void Add(Collider* c) { colliders_.push_back(c); }
    void Remove(Collider* c);
    void Step();
    const std::vector<Collider*>& colliders() const { return colliders_; }
    // Static solid boxes, for the character controller.
    std::vector<Bounds> SolidBoxes(const GameObject* except) const;

private:
    std::vector<Collider*> colliders_;
    std::vector<std::pair<Ref<Collider>, Ref<Collider>>> overlaps_;
    std::vector<std::pair<Ref<Collider>, Ref<Collider>>> next_;
};

}  // namespace momsim
