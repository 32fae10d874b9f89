/*
 * Draws the game with SDL and OpenGL, either into a hidden target whose pixels become pictures or
 * into a window a person plays in. Offscreen owns a hidden window, a renderer and a framebuffer,
 * and InstallShots hangs it on a runner's options. Play checks its options, opens the store,
 * window and sound, loads the scene and then loops: events, fixed engine steps, layout, drawing,
 * inspector, swap. The layout made for one frame is what the next turn's presses are matched
 * against. GL calls need the right context current, and GL objects must go before their context.
 */
#include "window/window_app.h"

#include <SDL.h>
#include <stb_image_write.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <iostream>
#include <optional>

#include "app/scenario_runner.h"
#include "core/prefs_keys.h"
#include "level/level_manager.h"
#include "platform/engine.h"
#include "scenes/scenes.h"
#include "window/ad_panel.h"
#include "window/audio_out.h"
#include "window/gl.h"
#include "window/input_map.h"
#include "window/inspector.h"
#include "window/web_address.h"

namespace momsim::window {

namespace {

constexpr size_t kTraceLines = 200;
constexpr double kMaxCatchUp = 0.25;  // seconds of engine time run at most per loop turn
constexpr double kFastest = 64;       // how fast a bot may be watched, times real time

using Clock = std::chrono::steady_clock;
// 8333 microseconds, a ceiling of about 120 loop turns a second.
constexpr auto kShortestTurn = std::chrono::microseconds(1000000 / 120);
double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// SDL's video and a GL 3.3 core context; the window may be hidden for offscreen drawing.
struct GlWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;

    // On failure `why` says what went wrong and the members made so far stay set; the destructor
    // clears them up.
    bool Open(int width, int height, Uint32 flags, bool allowOffscreenDriver, std::string& why) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why = SDL_GetError();
            if (!allowOffscreenDriver) return false;
            // No display at all: SDL's offscreen driver draws through Mesa's EGL.
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                // Keeps the first driver's error in front, so the message tells of both attempts.
                why += "; offscreen: " + std::string(SDL_GetError());
                return false;
            }
        }
        // SDL falls back to drawing nowhere when there is no display; a player needs one.
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        // Checked after a successful init, because SDL reports no error when it has picked a
        // driver that shows nothing.
        if (!allowOffscreenDriver && (driver == "offscreen" || driver == "dummy")) {
            why = "no display (DISPLAY and WAYLAND_DISPLAY are not set or cannot be reached)";
            return false;
        }
        // SDL reads these attributes when it creates the window and context, so they must be set
        // before both.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window = SDL_CreateWindow("momsim", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                  height, SDL_WINDOW_OPENGL | flags);
        if (!window) {
            why = SDL_GetError();
            return false;
        }
        context = SDL_GL_CreateContext(window);
        if (!context) {
            why = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
            return false;
        }
        SDL_GL_MakeCurrent(window, context);
        return true;
    }
    // The reverse of Open: context, window, then the video subsystem. Each is tested because Open
    // may have stopped at any point.
    ~GlWindow() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// A colour and depth target to draw pictures into, whatever the window shows.
struct Framebuffer {
    // A non-zero fbo means that all three objects exist.
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;

    // Storage cannot grow in place, so a new size means new objects. These are left bound, which
    // the completeness check in Offscreen::Open relies on; an unchanged size returns early and
    // binds nothing.
    void Resize(int w, int h) {
        if (fbo && w == width && h == height) return;
        Release();
        width = w, height = h;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    void Release() {
        // Makes a second call harmless, as when Resize has released before the destructor runs.
        // The context that made the objects must be current.
        if (!fbo) return;
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &color);
        glDeleteRenderbuffers(1, &depth);
        fbo = 0;
    }
    ~Framebuffer() { Release(); }
};

// The bound framebuffer's pixels, top row first.
void ReadPixels(int width, int height, Picture& out) {
    out.width = width;
    out.height = height;
    out.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // GL hands rows over bottom first, so they land here and are copied in reverse: for 720 rows,
    // picture row 0 is GL row 719.
    std::vector<uint8_t> rows(out.rgba.size());
    // No padding between rows, as the stride below assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    size_t stride = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(rows.data() + static_cast<size_t>(height - 1 - y) * stride, stride,
                    out.rgba.data() + static_cast<size_t>(y) * stride);
}

// Local time to the second, with only digits and a dash, so it can go into a file name.
std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// What the window says over the game while the bot plays, and for a moment once it is done.
std::string Badge(bool botPlaying, double speed, const std::optional<Clock::time_point>& botDone) {
    constexpr double kDoneShownSeconds = 6;
    // Tested before botDone, so a playing bot's line wins. %g leaves out needless decimals: 2
    // shows as "2x".
    if (botPlaying) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "Bot playing  \u00b7  %gx  \u00b7  %s", speed,
                      speed < kFastest ? "F faster, R real time" : "the fastest, R real time");
        return buf;
    }
    // botDone is empty when no bot has finished, and then no text is shown.
    if (botDone &&
        std::chrono::duration<double>(Clock::now() - *botDone).count() < kDoneShownSeconds)
        return "The bot is done: your turn";
    return "";
}

// Frame and time are padded to fixed widths so that the lines align; the fields follow as JSON.
std::string TraceLine(const TraceEvent& e) {
    char head[64];
    std::snprintf(head, sizeof head, "%6llu %8.2f ", static_cast<unsigned long long>(e.frame),
                  e.time);
    return head + e.kind + " " + e.fields.dump();
}

}  // namespace

// A font path set at build time wins; otherwise the usual DejaVu place on Debian-like systems is
// used.
std::string FontPath() {
#ifdef MOMSIM_FONT_FILE
    return MOMSIM_FONT_FILE;
#else
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
#endif
}

// Each output pixel is the mean of a 2x2 block. An odd last column or row is dropped, so 5x5
// becomes 2x2, and the reads never pass the edge.
Picture Halved(const Picture& p) {
    Picture out;
    out.width = p.width / 2;
    out.height = p.height / 2;
    out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = p.at(2 * x, 2 * y)[c] + p.at(2 * x + 1, 2 * y)[c] +
                          p.at(2 * x, 2 * y + 1)[c] + p.at(2 * x + 1, 2 * y + 1)[c];
                // Adding 2 rounds to nearest instead of down: a sum of 7 gives 2, where plain
                // division would give 1.
                out.rgba[(static_cast<size_t>(y) * static_cast<size_t>(out.width) +
                          static_cast<size_t>(x)) *
                             4 +
                         static_cast<size_t>(c)] = static_cast<uint8_t>((sum + 2) / 4);
            }
    return out;
}

bool SavePng(const Picture& p, const std::filesystem::path& file, std::string& why) {
    std::error_code ec;
    // The error code only keeps this from throwing; a directory that could not be made shows up as
    // a failed write below.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // A global of stb_image_write, so it also holds for later writes elsewhere in the program.
    stbi_write_png_compression_level = 9;  // pictures go into the repository's docs
    if (!stbi_write_png(file.c_str(), p.width, p.height, 4, p.rgba.data(), p.width * 4)) {
        why = "cannot write " + file.string();
        return false;
    }
    return true;
}

// --- offscreen pictures

struct Offscreen::Impl {
    // Must stay the first member: members are destroyed in reverse order, so the renderer and
    // target go while the context still exists.
    GlWindow gl;
    gfx::Renderer renderer;
    Framebuffer target;
    int width = 0, height = 0;
};

Offscreen::Offscreen() : impl_(std::make_unique<Impl>()) {}
Offscreen::~Offscreen() {
    // Another window's context may be current by now. This runs before the members are destroyed,
    // so their GL objects are deleted in the context that owns them.
    if (impl_->gl.context) SDL_GL_MakeCurrent(impl_->gl.window, impl_->gl.context);
}

bool Offscreen::Open(int width, int height, std::string& why) {
    impl_->width = width, impl_->height = height;
    // The context comes first, since both the renderer and the target need one that is current.
    if (!impl_->gl.Open(width, height, SDL_WINDOW_HIDDEN, true, why)) return false;
    if (!impl_->renderer.Init(FontPath(), why)) return false;
    impl_->target.Resize(width, height);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        why = "the offscreen target is incomplete";
        return false;
    }
    return true;
}

Picture Offscreen::Render(const Engine& engine, const gfx::PointerLook& pointer) {
    Impl& r = *impl_;
    // Made current on each call, because other code may have switched contexts since the last one.
    SDL_GL_MakeCurrent(r.gl.window, r.gl.context);
    glBindFramebuffer(GL_FRAMEBUFFER, r.target.fbo);
    Picture p;
    // The layout is kept in the picture, so a caller can relate pixels to the UI elements that
    // were drawn there.
    LayoutUiInto(engine, static_cast<float>(r.width), static_cast<float>(r.height), p.layout);
    r.renderer.Draw(engine, r.width, r.height, p.layout, pointer);
    p.report = r.renderer.report();
    // Reads the bound framebuffer, so it has to come before the unbinding below.
    ReadPixels(r.width, r.height, p);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return p;
}

void Offscreen::Draw(const Engine& engine) {
    Impl& r = *impl_;
    SDL_GL_MakeCurrent(r.gl.window, r.gl.context);
    glBindFramebuffer(GL_FRAMEBUFFER, r.target.fbo);
    UiLayout layout;
    LayoutUiInto(engine, static_cast<float>(r.width), static_cast<float>(r.height), layout);
    r.renderer.Draw(engine, r.width, r.height, layout, {});
    // Nothing is read back here, so this wait is what ensures the drawing has been carried out by
    // the time the call returns.
    glFinish();
}

bool InstallShots(RunnerOptions& options, const std::filesystem::path& dir, std::string& why,
                  int width, int height) {
    // Shared with the callback below, so the window and context live as long as the callback does,
    // beyond this function.
    auto offscreen = std::make_shared<Offscreen>();
    // On failure options stays as it was, with no shot callback put in.
    if (!offscreen->Open(width, height, why)) return false;
    options.shot = [offscreen, dir](Engine& engine, const std::string& name) {
        Picture p = offscreen->Render(engine);
        std::string problem;
        // A picture that cannot be saved is logged in the engine and the run goes on.
        if (!SavePng(p, dir / (name + ".png"), problem)) engine.Log(LogLevel::Error, problem);
    };
    return true;
}

// --- playing in a window

int Play(const PlayOptions& o) {
    // Bad options are turned away before the store or a window is opened. An empty mode is allowed
    // and means the saved or first one.
    if (!o.mode.empty() && !LevelManager::LevelIndexKey(o.mode)) {
        std::cerr << "momsim: no mode \"" << o.mode << "\"; modes are " << modes::NewIsComming
                  << ", " << modes::GoodNews << ", " << modes::Angel << "\n";
        return kExitMalformed;
    }
    // The saved game first: a second game on the same data directory stops here, in one line.
    EngineOptions eo;
    eo.dataDir = o.dataDir;
    eo.remoteServerFile = o.remoteServerFile;
    // Stays null when the caller brings an engine. Declared before the window and sound so that it
    // is destroyed after them.
    std::unique_ptr<Engine> owned;
    try {
        if (!o.engine) owned = std::make_unique<Engine>(eo);
    } catch (const PrefsStore::DirectoryInUse& e) {
        std::cerr << "momsim: " << e.what() << "\n";
        return kExitStore;
    }
    Engine& engine = o.engine ? *o.engine : *owned;
    if (!o.engine) scenes::RegisterAll(engine);
    if (!engine.HasScene(o.scene)) {
        std::string list;
        for (const auto& n : engine.SceneNames())
            list += (list.empty() ? "" : ", ") + n;
        std::cerr << "momsim: no scene \"" << o.scene << "\"; scenes are " << list << "\n";
        return kExitMalformed;
    }

    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as not set.
    if (!(x11 && *x11) && !(wayland && *wayland)) {
        std::cerr << "momsim: no display to open a window on (DISPLAY is not set); "
                     "`momsim run --shots DIR FILE` draws pictures without one\n";
        return 1;
    }
    // On X alone, ask for X: a display that cannot be reached is then said so plainly.
    if (!(wayland && *wayland) && !std::getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // Only events here; GlWindow starts the video subsystem itself and reports its errors.
    if (SDL_Init(SDL_INIT_EVENTS) != 0) {
        std::cerr << "momsim: cannot start SDL: " << SDL_GetError() << "\n";
        return 1;
    }
    std::string why;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    auto gl = std::make_unique<GlWindow>();
    if (!gl->Open(o.width, o.height, flags, false, why)) {
        std::cerr << "momsim: cannot open a window (" << why
                  << "); without a display, `momsim run --shots DIR FILE` draws screenshots\n";
        SDL_Quit();
        return 1;
    }
    // Asks the swap to wait for the display's refresh, which normally paces the loop.
    SDL_GL_SetSwapInterval(1);
    gfx::Renderer renderer;
    if (!renderer.Init(FontPath(), why)) {
        std::cerr << "momsim: cannot draw: " << why << "\n";
        gl.reset();
        SDL_Quit();
        return 1;
    }

    engine.SetWallClock(std::time(nullptr));
    engine.app().deviceModel = "momsim desktop";
    sound::AudioOut audio;
    // Not fatal: the game plays on without sound.
    if (!audio.Open(why)) std::cerr << "momsim: no sound device (" << why << "); playing silent\n";

    std::deque<std::string> trace;
    engine.SetTraceSink([&](const TraceEvent& e) {
        audio.OnEvent(engine, e);
        trace.push_back(TraceLine(e));
        // Keeps the newest 200 lines for the inspector, dropping the oldest first.
        if (trace.size() > kTraceLines) trace.pop_front();
        // A log event without a level reads as "" and is therefore printed too.
        if (e.kind == "log" && e.fields.value("level", "") != "info")
            std::cerr << "momsim: " << e.fields.value("text", "") << "\n";
    });
    // The sink goes before what it writes to, however Play ends.
    struct SinkReset {
        Engine& engine;
        // sinkReset is declared after audio and trace, so it is destroyed before them and the
        // engine cannot call into either once they are gone.
        ~SinkReset() { engine.SetTraceSink({}); }
    } sinkReset{engine};
    if (o.engine) {
        // Already started by whoever plays it.
    } else if (!o.mode.empty()) {
        // Cannot be null here: the check at the top of Play has refused modes without a key.
        const char* key = LevelManager::LevelIndexKey(o.mode);
        engine.prefs().WriteString(keys::ModeName, o.mode);
        // A negative level means none was asked for, and the saved one stays.
        if (o.level >= 0) engine.prefs().WriteInt(key, o.level);
    } else if (o.scene == scene_names::MainGame && !engine.prefs().Contains(keys::ModeName)) {
        // Straight into the game on a first launch: the first mode, from its first level. The
        // menu route lets the player choose.
        engine.prefs().WriteString(keys::ModeName, modes::NewIsComming);
        if (o.level >= 0) engine.prefs().WriteInt(keys::levelselectionNew, o.level);
    } else if (o.level >= 0) {
        const std::string saved = engine.prefs().ReadString(keys::ModeName);
        // If the saved mode has no level key, the requested level is ignored.
        if (const char* key = LevelManager::LevelIndexKey(saved))
            engine.prefs().WriteInt(key, o.level);
    }
    // Comes after the preferences are written, so the scene finds them on loading, and after the
    // sink is set, so its first events reach the sound and trace.
    if (!o.engine) engine.LoadSceneNow(o.scene);

    Inspector inspector;
    if (!inspector.Init(gl->window, gl->context))
        std::cerr << "momsim: the inspector could not start; F1 does nothing\n";
    InputMapper input;
    UiLayout layout;
    FrameTimes times;
    int drawW = o.width, drawH = o.height;
    SDL_GL_GetDrawableSize(gl->window, &drawW, &drawH);
    // The first turn handles events before it draws, so presses need a layout from the start.
    LayoutUiInto(engine, static_cast<float>(drawW), static_cast<float>(drawH), layout);

    auto last = Clock::now();
    // Engine seconds owed but not yet stepped; what is left over carries into the next turn.
    double pending = 0;
    bool running = true;
    bool wantShot = false;
    bool botPlaying = static_cast<bool>(o.turn);
    // Speeds outside 1 to 64 are pulled in: 0.5 becomes 1 and 100 becomes 64. Without a bot the
    // game runs at 1.
    double speed = o.turn ? std::clamp(o.speed, 1.0, kFastest) : 1;
    const auto opened = Clock::now();
    std::optional<Clock::time_point> botDone;
    // Starts at the current count, so addresses already in the list are not opened again.
    size_t urlsSeen = engine.app().openedUrls.size();
    while (running && !engine.app().quitRequested) {
        auto turnStart = Clock::now();
        int winW = 1, winH = 1;
        SDL_GetWindowSize(gl->window, &winW, &winH);
        // The mouse reports window units while the layout is in pixels. On a high-DPI screen with
        // a 1280-wide window and 2560 pixels the factor is 2, so x = 100 becomes 200. The max
        // avoids dividing by zero.
        float toPixelX = static_cast<float>(drawW) / static_cast<float>(std::max(winW, 1));
        float toPixelY = static_cast<float>(drawH) / static_cast<float>(std::max(winH, 1));
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            if (ev.type == SDL_QUIT) running = false;
            // Handled ahead of the inspector's own events, so F1 can also close it.
            if (ev.type == SDL_KEYDOWN && !ev.key.repeat && ev.key.keysym.sym == SDLK_F1) {
                inspector.visible = !inspector.visible;
                continue;
            }
            // F and R are taken only while the bot plays; afterwards they reach the game like
            // other keys.
            if (ev.type == SDL_KEYDOWN && !ev.key.repeat && botPlaying &&
                (ev.key.keysym.sym == SDLK_f || ev.key.keysym.sym == SDLK_r)) {
                // Doubles up to the cap: from 1x, six presses reach 64x.
                speed = ev.key.keysym.sym == SDLK_r ? 1 : std::min(speed * 2, kFastest);
                std::cerr << "momsim: autoplay at " << speed << "x\n";
                continue;
            }
            if (ev.type == SDL_KEYDOWN && !ev.key.repeat && ev.key.keysym.sym == SDLK_F12) {
                wantShot = true;
                continue;
            }
            // No continue here: the inspector sees window events as well.
            if (ev.type == SDL_WINDOWEVENT) {
                if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED) engine.Pause();
                if (ev.window.event == SDL_WINDOWEVENT_RESTORED) engine.Resume();
            }
            // What the inspector takes never reaches the game, so a click on its panels does not
            // also press a button beneath.
            if (inspector.Process(ev)) continue;
            auto finger = [](Uint8 b) {
                return b == SDL_BUTTON_RIGHT ? InputMapper::Finger::Right
                                             : InputMapper::Finger::Left;
            };
            switch (ev.type) {
                case SDL_MOUSEBUTTONDOWN:
                    // A full-screen advert takes every press; its close button closes it.
                    if (PressAdPanel(engine.ads(), static_cast<float>(ev.button.x) * toPixelX,
                                     static_cast<float>(ev.button.y) * toPixelY,
                                     static_cast<float>(drawW), static_cast<float>(drawH)))
                        break;
                    // So does the banner: a press on it is a click on the advert.
                    if (PressBanner(engine.ads(), engine.app(),
                                    static_cast<float>(ev.button.x) * toPixelX,
                                    static_cast<float>(ev.button.y) * toPixelY,
                                    static_cast<float>(drawW), static_cast<float>(drawH)))
                        break;
                    if (ev.button.button == SDL_BUTTON_LEFT || ev.button.button == SDL_BUTTON_RIGHT)
                        input.Press(finger(ev.button.button),
                                    static_cast<float>(ev.button.x) * toPixelX,
                                    static_cast<float>(ev.button.y) * toPixelY, layout);
                    break;
                case SDL_MOUSEBUTTONUP:
                    // Releases skip the advert tests, so a finger put down before an advert
                    // appeared is still lifted.
                    if (ev.button.button == SDL_BUTTON_LEFT || ev.button.button == SDL_BUTTON_RIGHT)
                        input.Release(finger(ev.button.button),
                                      static_cast<float>(ev.button.x) * toPixelX,
                                      static_cast<float>(ev.button.y) * toPixelY);
                    break;
                case SDL_MOUSEMOTION:
                    input.Move(static_cast<float>(ev.motion.x) * toPixelX,
                               static_cast<float>(ev.motion.y) * toPixelY, layout);
                    break;
                case SDL_MOUSEWHEEL:
                    input.Wheel(ev.wheel.preciseY);
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    // Repeats of a held key are dropped; the mapper gets one press and one
                    // release.
                    if (!ev.key.repeat)
                        input.Key(InputMapper::KeyName(SDL_GetKeyName(ev.key.keysym.sym)),
                                  ev.type == SDL_KEYDOWN);
                    break;
                default:
                    break;
            }
        }

        // The engine steps at its fixed rate in real time; drawing goes at the display's.
        auto now = Clock::now();
        // Time beyond the cap is dropped, not made up later, so a long stall cannot cause an
        // ever-growing backlog. At 1x a 3 s stall yields 0.25 s of steps; at 64x the cap is 16 s.
        pending = std::min(pending + std::chrono::duration<double>(now - last).count() * speed,
                           kMaxCatchUp * speed);
        last = now;
        auto stepStart = Clock::now();
        // Runs whole steps only. If a step were 0.02 s and 0.05 s were pending, two would run and
        // 0.01 s would stay.
        while (pending >= engine.fixedStep() && !engine.app().quitRequested) {
            // The advert the game is paused for runs on the real clock; at its end it counts as
            // watched and the game resumes.
            if (engine.app().paused && engine.ads().showing()) {
                engine.AdvanceRealTime(engine.fixedStep());
                // Subtracted here as well because of the continue; otherwise the loop would not
                // end while an advert shows. Neither bot nor player acts meanwhile.
                pending -= engine.fixedStep();
                continue;
            }
            if (botPlaying) {
                // Nothing here calls Step for the bot: turn() advances the engine itself, counted
                // as one fixed step, and returns false once it is done.
                botPlaying = o.turn();
                if (!botPlaying) {
                    // The person takes over at the speed of life.
                    botDone = Clock::now();
                    speed = 1;
                }
            } else {
                // Input goes in before each step, so that step already acts on it.
                input.Apply(engine);
                engine.Step();
            }
            audio.Update();
            pending -= engine.fixedStep();
        }
        times.stepMs = Ms(Clock::now() - stepStart);
        // Addresses the game opened go to the system's browser, web addresses only.
        const auto& urls = engine.app().openedUrls;
        // The index moves on whether an address was opened, refused or failed, so each is tried
        // once.
        for (; urlsSeen < urls.size(); ++urlsSeen) {
            const std::string& url = urls[urlsSeen];
            if (!IsWebAddress(url))
                std::cerr << "momsim: not opening \"" << url << "\": not a web address\n";
            else if (SDL_OpenURL(url.c_str()) != 0)
                std::cerr << "momsim: cannot open " << url << ": " << SDL_GetError() << "\n";
        }

        SDL_GL_GetDrawableSize(gl->window, &drawW, &drawH);
        // The size is read afresh each frame, as the window can be resized. The dpi starts from
        // ApplicationState's default, not from its last value, so the scaling does not build up
        // frame after frame.
        engine.app().screenWidth = drawW;
        engine.app().screenHeight = drawH;
        // The window is the reference phone scaled: what the game sizes in density units (the
        // banner) keeps the share of the screen it has there.
        engine.app().dpi = ApplicationState{}.dpi *
                           CanvasScaleFactor(static_cast<float>(drawW), static_cast<float>(drawH));
        auto drawStart = Clock::now();
        renderer.SetBadge(Badge(botPlaying, speed, botDone));
        // Laid out after the steps, so the picture shows the new state and the next turn's presses
        // match what is on screen.
        LayoutUiInto(engine, static_cast<float>(drawW), static_cast<float>(drawH), layout);
        renderer.Draw(engine, drawW, drawH, layout,
                      {input.hoveredButton(), input.pressedButton(),
                       // The bot's own hand on the stick shows as a player's would.
                       botPlaying ? Vector3{engine.input().horizontal, engine.input().vertical, 0}
                                  : input.joystick()});
        times.drawMs = Ms(Clock::now() - drawStart);
        times.shapes = renderer.report().shapes;
        times.uiElements = renderer.report().uiElements;
        if (wantShot) {
            // The picture is taken before the inspector draws over it.
            wantShot = false;
            Picture p;
            // Read before the swap, after which the back buffer's content is undefined.
            ReadPixels(drawW, drawH, p);
            auto file = o.dataDir / "screenshots" / ("momsim-" + Timestamp() + ".png");
            if (SavePng(p, file, why))
                std::cout << "momsim: screenshot " << file.string() << "\n";
            else
                std::cerr << "momsim: " << why << "\n";
        }
        // Zero or less means no time limit. Tested after drawing, so the last picture is a
        // finished frame, still without the inspector.
        if (o.quitAfter > 0 &&
            std::chrono::duration<double>(Clock::now() - opened).count() >= o.quitAfter) {
            running = false;
            if (!o.lastFrame.empty()) {
                Picture p;
                ReadPixels(drawW, drawH, p);
                if (!SavePng(p, o.lastFrame, why)) std::cerr << "momsim: " << why << "\n";
            }
        }
        // frameMs is still the previous turn's here, as it is set only at the end of the loop; the
        // other times are this turn's.
        inspector.Draw(engine, trace, times);
        SDL_GL_SwapWindow(gl->window);
        // Where the swap does not wait for the display (a virtual one), do not spin faster
        // than any screen shows.
        auto turn = Clock::now() - turnStart;
        // A turn of 3 ms leaves 5.33 ms, cut to a 5 ms delay because SDL_Delay takes whole
        // milliseconds.
        if (turn < kShortestTurn)
            SDL_Delay(static_cast<Uint32>(
                std::chrono::duration_cast<std::chrono::milliseconds>(kShortestTurn - turn)
                    .count()));
        // Includes the wait for the swap and the delay, unlike stepMs and drawMs.
        times.frameMs = Ms(Clock::now() - turnStart);
    }
    // Closing the window is an orderly exit: the store is made durable.
    engine.Quit();
    // Locals now go in reverse order of declaration: the sink is cleared before the sound closes,
    // the renderer goes before the window, and an engine owned here goes last of these.
    return 0;
}

}  // namespace momsim::window
