#include "platform/follow_camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/engine.h"
#include "platform/physics.h"

namespace momsim {

namespace {

constexpr float kDegrees = 180.0f / 3.14159265358979f;
constexpr float kWallGap = 0.2f;  // the eye stays this far in front of a wall it backs into

// Whether g is one of the two roots or below one: one walk up for both.
bool WithinEither(const GameObject* g, const GameObject* a, const GameObject* b) {
    for (; g; g = g->parent())
        if (g == a || g == b) return true;
    return false;
}

}  // namespace

bool FollowCamera::Place(Vector3& position, Quaternion& rotation) const {
    const GameObject* follow = Follow.get();
    if (!follow) return false;
    const GameObject* look = LookAt.get();
    const bool aimsAway = look && look != follow;
    const uint32_t followStamp = follow->transform.changeStamp();
    const uint32_t lookStamp = aimsAway ? look->transform.changeStamp() : 0;
    const std::array<float, 4> settings{pitch, yaw, distance, height};
    Sight& s = sight_;
    const bool sameSight = s.valid && s.follow == Follow && s.look == LookAt &&
                           s.followStamp == followStamp && s.lookStamp == lookStamp &&
                           std::memcmp(s.settings.data(), settings.data(), sizeof settings) == 0;
    if (!sameSight) {
        // One walk up the parents for both: the same values as forward() and position() apart.
        const Transform::World followWorld = follow->transform.world();
        Vector3 facing = followWorld.rotation * Vector3::forward();
        facing.y = 0;
        const Orbit& turned = orbit_.Get({facing.x, facing.z, pitch, yaw}, [&] {
            const float heading =
                facing.magnitude() > 1e-4f ? std::atan2(facing.x, facing.z) * kDegrees : 0.0f;
            const Quaternion turn = Quaternion::Euler(pitch, heading + yaw, 0);
            return Orbit{turn, -(turn * Vector3::forward())};
        });
        s.orbit = turned.turn;
        s.back = turned.back;
        s.pivot = followWorld.position + Vector3::up() * height;
        const Vector3 far = s.pivot + s.back * (distance + kWallGap);
        s.sweep = {
            {std::min(s.pivot.x, far.x), std::min(s.pivot.y, far.y), std::min(s.pivot.z, far.z)},
            {std::max(s.pivot.x, far.x), std::max(s.pivot.y, far.y), std::max(s.pivot.z, far.z)}};
        const Vector3 aimedAt = aimsAway ? look->transform.position() : followWorld.position;
        s.aim = aimedAt + Vector3::up() * height;
        s.follow = Follow;
        s.look = LookAt;
        s.followStamp = followStamp;
        s.lookStamp = lookStamp;
        s.settings = settings;
    }
    const Vector3& pivot = s.pivot;
    const Vector3& back = s.back;

    // How far back the walls found let the eye go.
    auto wallReach = [&] {
        float reach = distance;
        for (const Collider* c : near_.found()) {
            if (WithinEither(&c->gameObject(), follow, look)) continue;
            // A box the aim point stands in (the player's own room volume) is no wall behind her.
            const Bounds& box = c->filedBounds();
            float hit = 0;
            if (box.Contains(pivot) || !RayBox(pivot, back, box, hit)) continue;
            if (hit < reach + kWallGap) reach = std::max(nearest, std::min(reach, hit - kWallGap));
        }
        return reach;
    };
    const bool sameWalls = Engine::Get().physics().SolidColliders(s.sweep, near_);
    if (!sameWalls || !reach_.Holds(*this, pivot, back)) {
        reach_.Keep(*this, pivot, back, wallReach());
    } else {
#ifndef NDEBUG
        const float check = wallReach();
        MOMSIM_CHECK(std::memcmp(&check, &reach_.value, sizeof check) == 0,
                     "the kept reach disagrees with the walls");
#endif
    }
    position = pivot + back * reach_.value;
    const Vector3 line = s.aim - position;
    rotation = line.magnitude() > 1e-4f ? aim_.Get({line.x, line.y, line.z},
                                                   [&] { return Quaternion::LookRotation(line); })
                                        : s.orbit;
    s.valid = true;
    return true;
}

inline bool FollowCamera::Reach::Holds(const FollowCamera& camera, const Vector3& pivotNow,
                                       const Vector3& backNow) const {
    if (!valid || !(follow == camera.Follow) || !(look == camera.LookAt) ||
        std::memcmp(&pivot, &pivotNow, sizeof pivot) != 0 ||
        std::memcmp(&back, &backNow, sizeof back) != 0 ||
        std::memcmp(&distance, &camera.distance, sizeof distance) != 0 ||
        std::memcmp(&nearest, &camera.nearest, sizeof nearest) != 0)
        return false;
    // A wall's stamp moves on when it or anything above it moved or was given another parent,
    // which may have put it under one of the targets.
    const std::vector<Collider*>& walls = camera.near_.found();
    for (size_t i = 0; i < walls.size(); ++i)
        if (walls[i]->transform().changeStamp() != stamps[i]) return false;
    return true;
}

inline void FollowCamera::Reach::Keep(const FollowCamera& camera, const Vector3& pivotNow,
                                      const Vector3& backNow, float reach) {
    valid = true;
    follow = camera.Follow;
    look = camera.LookAt;
    pivot = pivotNow;
    back = backNow;
    distance = camera.distance;
    nearest = camera.nearest;
    value = reach;
    stamps.clear();
    for (const Collider* c : camera.near_.found())
        stamps.push_back(c->transform().changeStamp());
}

void FollowCamera::LateUpdate() {
    GameObject* e = eye.get();
    Vector3 position;
    Quaternion rotation;
    if (!e || !Place(position, rotation)) return;
    // A place the eye already has is no write: the setters keep values with the same bits.
    e->transform.SetPosition(position);
    e->transform.SetRotation(rotation);
}

}  // namespace momsim
