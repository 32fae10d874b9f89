#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui_layout.h"
#include "window/renderer.h"

namespace momsim {
class Engine;
struct RunnerOptions;
}  // namespace momsim

namespace momsim::window {

struct PlayOptions {
    std::filesystem::path dataDir;
    std::string scene = "MainGame";
    std::string mode;  // empty: the saved one
    int level = -1;    // below zero: the saved one
    int width = 1280, height = 720;
    bool fullscreen = false;
    std::filesystem::path remoteServerFile;  // the remote-settings server's values at start
    // Someone else plays (the autoplay bot): `turn` runs one frame of `engine`, which is then
    // already set up and started, and says whether it goes on; the window only shows it, F
    // doubles the speed and R brings it back to real time. Once it is done, the person plays.
    Engine* engine = nullptr;
    std::function<bool()> turn;
    double speed = 1;  // how fast the bot starts, times real time
    // Closes the window by itself after this many real seconds (0: only when the player does),
    // writing the last frame drawn to `lastFrame` if one is named.
    double quitAfter = 0;
    std::filesystem::path lastFrame;
};

// Opens the window and plays until it is closed. Returns the exit code; a missing display or GL
// context is one line on stderr and code 1.
int Play(const PlayOptions& options);

// One drawn frame read back: RGBA rows from the top, with what was laid out and drawn.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    UiLayout layout;
    gfx::DrawReport report;
    const uint8_t* at(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) +
                      static_cast<size_t>(x)) *
                     4];
    }
};
// The picture at half its width and height, each pixel the mean of four.
Picture Halved(const Picture& picture);
bool SavePng(const Picture& picture, const std::filesystem::path& file, std::string& why);

// Draws frames without showing a window: a hidden window on the display (Xvfb will do), or
// SDL's offscreen driver where there is no display at all.
class Offscreen {
public:
    Offscreen();
    ~Offscreen();
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    bool Open(int width, int height, std::string& why);
    Picture Render(const Engine& engine, const gfx::PointerLook& pointer = {});
    // Draws a frame and waits until GL has finished it, reading nothing back (for timing).
    void Draw(const Engine& engine);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Fills the runner's `shot` hook: each `shot NAME` writes DIR/NAME.png. False, with a reason,
// when nothing can be drawn here.
bool InstallShots(RunnerOptions& options, const std::filesystem::path& dir, std::string& why,
                  int width = 1280, int height = 720);

// The data file fonts come from.
std::string FontPath();

}  // namespace momsim::window
