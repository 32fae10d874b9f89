#pragma once

#include "platform/math.h"
#include "platform/visual.h"

namespace momsim {

class Engine;
class Collider;

// Screen points are window pixels from the top-left corner, y growing downwards, over the
// application's screen size: what the driver puts in the pointer and the touches.
struct Ray {
    Vector3 origin, direction;  // direction is of unit length
};

// The eye the world is seen through: the enabled camera on an active object with the highest
// depth (the first made wins a tie); null when there is none.
Camera* ActiveCamera(const Engine& engine);

// The ray from the camera's eye through a screen point.
Ray ScreenPointToRay(const Camera& camera, const Vector3& screenPoint, int screenWidth,
                     int screenHeight);
// Where a world point shows on screen; false when it lies behind the eye or off the screen.
bool WorldToScreenPoint(const Camera& camera, const Vector3& world, int screenWidth,
                        int screenHeight, Vector3& screenPoint);

// The solid collider under a screen point as the active camera sees it; null when the point
// shows nothing solid or there is no camera.
Collider* ColliderAtScreenPoint(Engine& engine, const Vector3& screenPoint);

}  // namespace momsim
