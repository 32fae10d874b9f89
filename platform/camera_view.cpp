/*
 * Converts between screen pixels and world space for a perspective camera, and picks colliders
 * with the result. ScreenPointToRay and WorldToScreenPoint are inverses built on the same
 * half-extents of the view at distance 1, so a change to one must be matched in the other.
 * ColliderAtScreenPoint chains the active camera, the ray and the physics raycast.
 */
#include "platform/camera_view.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/physics.h"

namespace momsim {

namespace {

// Half the view's height at distance 1: a 90 degree field gives tan 45 = 1. The clamp keeps the
// tangent positive and finite.
float HalfHeight(const Camera& camera) {
    constexpr float kRad = 3.14159265358979f / 180.0f;
    return std::tan(std::clamp(camera.fieldOfView, 1.0f, 179.0f) * kRad * 0.5f);
}

float Aspect(int w, int h) {
    return static_cast<float>(std::max(w, 1)) / static_cast<float>(std::max(h, 1));
}

}  // namespace

Camera* ActiveCamera(const Engine& engine) {
    Camera* best = nullptr;
    for (const GameObject* g : engine.AllObjects()) {
        if (!g->activeInHierarchy()) continue;
        for (const auto& c : g->components())
            if (auto* cam = dynamic_cast<Camera*>(c.get());
                cam && cam->enabled() && (!best || cam->depth > best->depth))
                best = cam;
    }
    return best;
}

Ray ScreenPointToRay(const Camera& camera, const Vector3& screenPoint, int screenWidth,
                     int screenHeight) {
    const Transform& t = camera.transform();
    const float w = static_cast<float>(std::max(screenWidth, 1));
    const float h = static_cast<float>(std::max(screenHeight, 1));
    // Maps pixels to -1..1 with y flipped: on a 1920x1080 screen (960, 540) gives (0, 0) and the
    // top right corner (1920, 0) gives (1, 1).
    const float nx = 2 * screenPoint.x / w - 1, ny = 1 - 2 * screenPoint.y / h;
    const float up = HalfHeight(camera), side = up * Aspect(screenWidth, screenHeight);
    const Vector3 dir = t.forward() + t.right() * (nx * side) + t.up() * (ny * up);
    return {t.position(), dir.normalized()};
}

bool WorldToScreenPoint(const Camera& camera, const Vector3& world, int screenWidth,
                        int screenHeight, Vector3& screenPoint) {
    const Transform& t = camera.transform();
    const Vector3 v = world - t.position();
    // Distance along the view axis, not straight to the point, which is what the perspective
    // division needs.
    const float depth = Vector3::Dot(v, t.forward());
    if (depth <= camera.nearClip || depth > camera.farClip) return false;
    const float up = HalfHeight(camera), side = up * Aspect(screenWidth, screenHeight);
    const float nx = Vector3::Dot(v, t.right()) / (depth * side);
    const float ny = Vector3::Dot(v, t.up()) / (depth * up);
    if (std::fabs(nx) > 1 || std::fabs(ny) > 1) return false;
    // Undoes the mapping of ScreenPointToRay: ny = 1 lands on y = 0, the top edge. The output is
    // written only on success.
    screenPoint = {(nx + 1) * 0.5f * static_cast<float>(screenWidth),
                   (1 - ny) * 0.5f * static_cast<float>(screenHeight), 0};
    return true;
}

Collider* ColliderAtScreenPoint(Engine& engine, const Vector3& screenPoint) {
    const Camera* camera = ActiveCamera(engine);
    if (!camera) return nullptr;
    const ApplicationState& app = engine.app();
    const Ray ray = ScreenPointToRay(*camera, screenPoint, app.screenWidth, app.screenHeight);
    RaycastHit hit;
    if (!engine.physics().Raycast(ray.origin, ray.direction, hit, camera->farClip)) return nullptr;
    return hit.collider;
}

}  // namespace momsim
