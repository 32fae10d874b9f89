/*
 * Builds the splash scene's object tree in code: a SplashManager root whose Canvas holds the logo
 * screen, the tap-to-play screen and the loading panel, with the manager's fields pointed at them.
 * BuildSplash makes the persistent managers first, then the screens, then the art, and lays out
 * the tree last, when its objects exist. BuildLoadingBar takes any parent and applies its own
 * layout, so it does not depend on the splash tree.
 */
#include "scenes/splash_scene.h"

#include <string>

#include "menu/number_counter.h"
#include "menu/splash_manager.h"
#include "scenes/persistent_managers.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"

namespace momsim::scenes {

using namespace kit;

namespace {

// The object at a path below root, made with its parents where they are missing.
GameObject& Make(GameObject& root, const std::string& path) {
    GameObject* at = &root;
    size_t begin = 0;
    // An empty path gives back root itself. For "a/b" the first pass takes "a" and moves begin to
    // 2; the second takes "b" and moves it to 4, past the size of 3, which ends the loop.
    while (begin < path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos) end = path.size();
        const std::string name = path.substr(begin, end - begin);
        GameObject* next = at->FindChild(name);
        at = next ? next : &Child(*at, name);
        begin = end + 1;
    }
    return *at;
}

}  // namespace

NumberCounter& BuildLoadingBar(GameObject& parent) {
    auto& counter = parent.AddComponent<NumberCounter>();
    GameObject& bar = Child(parent, "LoadingBar");
    counter.WHITE = &Child(bar, "WHITE").AddComponent<Image>();
    counter.loadingFill = &Child(bar, "loadingFill").AddComponent<Image>();
    counter.TipsToPlayText = &AddText(Child(parent, "TipsToPlayText"));
    ApplyLayout(parent, LoadingBarLayout());
    return counter;
}

void BuildSplash() {
    BuildPersistentManagers();

    GameObject& root = Root("SplashManager");
    auto& splash = root.AddComponent<SplashManager>();
    Ref<SplashManager> self = splash;
    GameObject& canvas = Child(root, "Canvas");

    splash.logoScreen = &Child(canvas, "logoScreen");

    GameObject& tap = Child(canvas, "TapToPlayScreen", false);
    BindButton(tap, "AftarLoad_Loading", self, &SplashManager::AftarLoad_Loading);
    splash.TapToPlayScreen = &tap;
    GameObject& invitation = Child(tap, "TapToPlayText");
    splash.TapToPlayText = &AddText(invitation);
    // A slow breath on the invitation, so the screen asks for the tap.
    auto& pulse = invitation.AddComponent<Tween>();
    pulse.property = TweenProperty::Scale;
    pulse.style = TweenStyle::PingPong;
    pulse.ease = TweenEase::EaseInOut;
    pulse.duration = 0.9f;
    pulse.fromVector = Vector3::one();
    pulse.toVector = {1.05f, 1.05f, 1};
    pulse.PlayForward();

    GameObject& panel = Child(canvas, "LoadingPanel", false);
    AddText(Child(panel, "LoadingTitle"), "Loading...");
    BuildLoadingBar(panel);
    splash.LoadingPanel = &panel;

    // Pieces that share a parent path end up under one parent, since Make reuses what it finds.
    for (const char* part : SplashArt())
        Make(canvas, part);

    LayOutSplash(root);
}

}  // namespace momsim::scenes
