#pragma once

#include <SDL.h>

#include <deque>
#include <string>

#include "platform/object.h"

namespace momsim {
class Engine;
}

namespace momsim::window {

struct FrameTimes {
    double frameMs = 0;  // one whole loop turn
    double stepMs = 0;   // engine steps of that turn
    double drawMs = 0;   // drawing the scene
    int shapes = 0, uiElements = 0;
};

// F1: the loaded scenes' hierarchy with active flags, the selected object's components and
// their fields, the saved store, the last trace lines, and frame times (Dear ImGui).
class Inspector {
public:
    bool Init(SDL_Window* window, SDL_GLContext context);
    ~Inspector();
    // True when the inspector takes this event (typing in it, clicking on it).
    bool Process(const SDL_Event& event);
    void Draw(Engine& engine, const std::deque<std::string>& trace, const FrameTimes& times);
    bool visible = false;

private:
    void Tree(GameObject& g);
    void Components(GameObject& g);
    bool ready_ = false;
    Ref<GameObject> selected_;
};

}  // namespace momsim::window
