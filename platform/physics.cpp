#include "platform/physics.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"

namespace momsim {

Collider::Collider() = default;
Collider::~Collider() = default;

Bounds Collider::bounds() const {
    const Transform& t = gameObject().transform;
    Vector3 s = t.lossyScale();
    Vector3 c = t.position() + t.rotation() * Vector3::Scale(s, center);
    Vector3 half;
    if (shape == ColliderShape::Box) {
        half = Vector3::Scale(s, size) * 0.5f;
    } else {
        float m = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
        half = Vector3{radius, radius, radius} * m;
    }
    half = {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
    return {c - half, c + half};
}

bool Collider::Overlaps(const Collider& other) const {
    Bounds a = bounds(), b = other.bounds();
    if (shape == ColliderShape::Sphere && other.shape == ColliderShape::Sphere) {
        Vector3 ca = (a.min + a.max) * 0.5f, cb = (b.min + b.max) * 0.5f;
        return Vector3::Distance(ca, cb) <= (a.max.x - ca.x) + (b.max.x - cb.x);
    }
    if (shape == ColliderShape::Sphere || other.shape == ColliderShape::Sphere) {
        const Bounds& box = shape == ColliderShape::Box ? a : b;
        const Bounds& sphere = shape == ColliderShape::Box ? b : a;
        Vector3 c = (sphere.min + sphere.max) * 0.5f;
        float r = sphere.max.x - c.x;
        Vector3 nearest{std::clamp(c.x, box.min.x, box.max.x),
                        std::clamp(c.y, box.min.y, box.max.y),
                        std::clamp(c.z, box.min.z, box.max.z)};
        return Vector3::Distance(nearest, c) <= r;
    }
    return a.Intersects(b);
}

void PhysicsWorld::Remove(Collider* c) {
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c), colliders_.end());
}

static void Notify(GameObject& g, Collider& other, bool enter) {
    // Copy the list: a callback may add components.
    size_t n = g.components().size();
    for (size_t i = 0; i < n && i < g.components().size(); ++i) {
        Component* c = g.components()[i].get();
        if (!c->isActiveAndEnabled()) continue;
        if (enter)
            c->OnTriggerEnter(other);
        else
            c->OnTriggerExit(other);
    }
}

void PhysicsWorld::Step() {
    next_.clear();
    // colliders_ is in creation order. Registry slots are not: they are reused, so ordering by
    // them would make two identical runs report in different orders.
    for (size_t i = 0; i < colliders_.size(); ++i) {
        Collider* t = colliders_[i];
        if (!t->isTrigger || !t->live()) continue;
        for (size_t j = 0; j < colliders_.size(); ++j) {
            Collider* o = colliders_[j];
            if (j == i || !o->live() || &o->gameObject() == &t->gameObject()) continue;
            // Two triggers meet once, from the one made first.
            if (o->isTrigger && j < i) continue;
            if (t->Overlaps(*o)) next_.emplace_back(Ref<Collider>(t), Ref<Collider>(o));
        }
    }
    // Pairs that ended while both stay live get an exit; pairs whose collider went dead or was
    // destroyed end silently.
    std::vector<std::pair<Ref<Collider>, Ref<Collider>>> exits, enters;
    for (auto& p : overlaps_) {
        if (std::find(next_.begin(), next_.end(), p) != next_.end()) continue;
        Collider* a = p.first.get();
        Collider* b = p.second.get();
        if (a && b && a->live() && b->live()) exits.push_back(p);
    }
    for (auto& p : next_)
        if (std::find(overlaps_.begin(), overlaps_.end(), p) == overlaps_.end())
            enters.push_back(p);
    overlaps_.swap(next_);
    for (auto& [a, b] : exits) {
        if (a && b) Notify(a->gameObject(), *b, false);
        if (a && b) Notify(b->gameObject(), *a, false);
    }
    for (auto& [a, b] : enters) {
        // Both sides hear of it even when the first one's hook removes itself (a pickup); a side
        // that was switched off meanwhile is skipped by Notify.
        if (!a || !b || !a->live() || !b->live()) continue;
        Notify(a->gameObject(), *b, true);
        if (a && b) Notify(b->gameObject(), *a, true);
    }
}

std::vector<Bounds> PhysicsWorld::SolidBoxes(const GameObject* except) const {
    std::vector<Bounds> out;
    for (Collider* c : colliders_)
        if (!c->isTrigger && c->live() && c->shape == ColliderShape::Box &&
            &c->gameObject() != except)
            out.push_back(c->bounds());
    return out;
}

void CharacterController::SimpleMove(const Vector3& velocity) {
    float dt = Time().deltaTime;
    // On the ground it still presses down a little, so every move finds the ground and
    // isGrounded does not flicker off on alternate frames.
    verticalSpeed_ = isGrounded ? gravity * dt : verticalSpeed_ + gravity * dt;
    Move(Vector3{velocity.x * dt, verticalSpeed_ * dt, velocity.z * dt});
}

void CharacterController::Move(const Vector3& displacement) {
    Transform& t = transform();
    auto solids = Engine::Get().physics().SolidBoxes(&gameObject());
    auto body = [&](const Vector3& feet) {
        return Bounds{{feet.x - radius, feet.y, feet.z - radius},
                      {feet.x + radius, feet.y + height, feet.z + radius}};
    };
    // Touching a face is not being inside: standing on a floor or leaning on a wall must still
    // let the character move along it. The skin also absorbs rounding at a contact.
    constexpr float kSkin = 1e-4f;
    auto inside = [](const Bounds& a, const Bounds& b) {
        return a.min.x < b.max.x - kSkin && a.max.x > b.min.x + kSkin &&
               a.min.y < b.max.y - kSkin && a.max.y > b.min.y + kSkin &&
               a.min.z < b.max.z - kSkin && a.max.z > b.min.z + kSkin;
    };
    Vector3 pos = t.position();
    isGrounded = false;
    // Axis by axis, so the character slides along walls.
    float Vector3::*axes[3] = {&Vector3::x, &Vector3::z, &Vector3::y};
    for (auto axis : axes) {
        float d = displacement.*axis;
        if (d == 0) continue;
        Bounds from = body(pos);
        Vector3 end = pos;
        end.*axis += d;
        Bounds to = body(end);
        // The whole path along the axis, so a long step cannot jump over a thin wall.
        Bounds path{{std::min(from.min.x, to.min.x), std::min(from.min.y, to.min.y),
                     std::min(from.min.z, to.min.z)},
                    {std::max(from.max.x, to.max.x), std::max(from.max.y, to.max.y),
                     std::max(from.max.z, to.max.z)}};
        bool blocked = false;
        for (const Bounds& b : solids) {
            // Already inside (placed there): let it walk out rather than trap it.
            if (inside(from, b) || !inside(path, b)) continue;
            blocked = true;
            // Up to the face it would pass through, and no further.
            if (d > 0)
                d = std::clamp(b.min.*axis - from.max.*axis, 0.0f, d);
            else
                d = std::clamp(b.max.*axis - from.min.*axis, d, 0.0f);
        }
        pos.*axis += d;
        if (blocked && axis == &Vector3::y && displacement.y < 0) isGrounded = true;
    }
    t.SetPosition(pos);
}

}  // namespace momsim
