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
    for (Collider* t : colliders_) {
        if (!t->isTrigger || !t->live()) continue;
        for (Collider* o : colliders_) {
            if (o == t || !o->live() || &o->gameObject() == &t->gameObject()) continue;
            // Two triggers meet once, from the earlier one.
            if (o->isTrigger && o->slot() < t->slot()) continue;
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
        if (a && b && a->live() && b->live()) Notify(a->gameObject(), *b, true);
        if (a && b && a->live() && b->live()) Notify(b->gameObject(), *a, true);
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
    verticalSpeed_ = isGrounded ? 0 : verticalSpeed_ + gravity * dt;
    Move(Vector3{velocity.x * dt, verticalSpeed_ * dt, velocity.z * dt});
}

void CharacterController::Move(const Vector3& displacement) {
    Transform& t = transform();
    auto solids = Engine::Get().physics().SolidBoxes(&gameObject());
    auto body = [&](const Vector3& feet) {
        return Bounds{{feet.x - radius, feet.y, feet.z - radius},
                      {feet.x + radius, feet.y + height, feet.z + radius}};
    };
    Vector3 pos = t.position();
    isGrounded = false;
    // Axis by axis, so the character slides along walls.
    float Vector3::*axes[3] = {&Vector3::x, &Vector3::z, &Vector3::y};
    for (auto axis : axes) {
        Vector3 trial = pos;
        trial.*axis += displacement.*axis;
        bool blocked = false;
        for (const Bounds& b : solids)
            if (body(trial).Intersects(b) && !body(pos).Intersects(b)) blocked = true;
        if (!blocked) {
            pos = trial;
        } else if (axis == &Vector3::y && displacement.y < 0) {
            isGrounded = true;
        }
    }
    t.SetPosition(pos);
}

}  // namespace momsim
