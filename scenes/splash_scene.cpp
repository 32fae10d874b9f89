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

    GameObject& logo = Child(canvas, "logoScreen");
    for (const char* part : LogoParts())
        Make(logo, part);
    splash.logoScreen = &logo;

    GameObject& tap = Child(canvas, "TapToPlayScreen", false);
    BindButton(tap, "AftarLoad_Loading", self, &SplashManager::AftarLoad_Loading);
    splash.TapToPlayScreen = &tap;
    splash.TapToPlayText = &AddText(Child(tap, "TapToPlayText"));

    GameObject& panel = Child(canvas, "LoadingPanel", false);
    Child(Child(panel, "LoadingBadge"), "Heart");
    AddText(Child(panel, "LoadingTitle"), "Loading...");
    BuildLoadingBar(panel);
    splash.LoadingPanel = &panel;

    LayOutSplash(root);
}

}  // namespace momsim::scenes
