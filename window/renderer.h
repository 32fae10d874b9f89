#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/ui_layout.h"
#include "window/font.h"
#include "window/mat4.h"

namespace momsim {
class Engine;
class Button;
}  // namespace momsim

namespace momsim::gfx {

// What the pointer is doing, for the button tints and the joystick knob.
struct PointerLook {
    Ref<Button> hovered;
    Ref<Button> pressed;
    Vector3 stick;  // -1..1
};

// What the last frame showed, for the picture checks and the inspector.
struct DrawReport {
    int shapes = 0;      // shape instances drawn
    int uiElements = 0;  // UI elements with something to draw
    bool playerShown = false;
    UiRect player;  // the player figure's screen box
    bool objectiveShown = false;
    bool objectiveArrow = false;  // the marker is out of view: an arrow at the screen edge
};

// The small GL renderer of the world and the UI. Shaders keep to what OpenGL ES 3.0 also takes.
// Drawing reads the scene and never changes it.
class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Needs a current GL context. False, with a reason, when something is missing.
    bool Init(const std::string& fontPath, std::string& why);
    // Draws one frame into the bound framebuffer of width x height pixels.
    void Draw(const Engine& engine, int width, int height, const UiLayout& layout,
              const PointerLook& pointer);
    const DrawReport& report() const { return report_; }
    // A line of the window's own over the game (who plays, how fast), drawn at the bottom
    // centre from the next frame on; empty draws none.
    void SetBadge(std::string text);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    DrawReport report_;
};

// The eye the world is seen through this frame.
struct Eye {
    Vector3 position, right, up, forward;
    float fieldOfView = 60, nearClip = 0.1f, farClip = 200;
};
Eye FindEye(const Engine& engine);

}  // namespace momsim::gfx
