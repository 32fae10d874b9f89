#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "ads/ads_inapp_manager.h"
#include "core/pop_up_manager.h"
#include "core/prefs_keys.h"
#include "menu/level_selection.h"
#include "menu/main_menu.h"
#include "menu/setting.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "scenes/menu_parts.h"
#include "scenes/persistent_managers.h"

namespace momsim::menu_test {

inline std::string CaseName(const std::string& what) {
    std::string out;
    for (char c : what)
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

// The menu's level and settings panels as the menu scene builds them, with the run's managers,
// in a scene of their own. The menu controller they are wired into sits on an inactive object:
// it holds the fields but runs nothing, so these tests see the panels' own behaviour.
class MenuParts : public ::testing::Test {
protected:
    static constexpr const char* kScene = "menuPartsOnly";

    void Open() {
        engine.RegisterScene(kScene, [this] {
            scenes::BuildPersistentManagers();
            GameObject& canvas = engine.CreateObject("Canvas");
            static constexpr scenes::LayoutRow kFull[] = {
                {.path = "", .anchor = scenes::Anchor::Stretch, .w = 0, .h = 0}};
            scenes::ApplyLayout(canvas, kFull);
            GameObject& holder = engine.CreateObject("MainMenu");
            holder.SetActive(false);
            menu = &holder.AddComponent<MainMenu>();
            scenes::BuildLevelPanels(canvas, *menu);
            scenes::BuildSettingPanel(canvas, *menu);
        });
        ASSERT_TRUE(engine.LoadSceneNow(kScene));
        engine.RunFrames(1);  // the carousels and the settings start
        ASSERT_TRUE(AdsInappManager::instance);
        AdsInappManager::instance->SetServicesReady(true);
        for (int mode = 1; mode <= 3; ++mode)
            ASSERT_NE(LevelSelection::ForMode(mode), nullptr) << "mode " << mode;
    }

    LevelSelection& Carousel(int mode) { return *LevelSelection::ForMode(mode); }
    GameObject& Entry(int mode, int level) {
        return *Carousel(mode).entries().at(static_cast<size_t>(level));
    }
    bool PartShown(int mode, int level, size_t part) {
        return Entry(mode, level).GetChild(part)->activeInHierarchy();
    }
    // The level panel of a mode shown as the menu shows it, so its buttons take taps.
    void ShowPanel(int mode) {
        const Ref<CanvasGroup> panels[] = {menu->levelpanelnew, menu->levelpanelgoodnews,
                                           menu->levelpanelangel};
        CanvasGroup_On_Off(panels[mode - 1], true);
    }
    bool Tap(GameObject& g) {
        Button* b = g.GetComponent<Button>();
        return b && b->Click();
    }

    // Taps a level's entry, turning to its page first as a player would.
    bool TapLevel(int mode, int level) {
        LevelSelection& c = Carousel(mode);
        const int page = level / static_cast<int>(scenes::kLevelsPerPage);
        if (c.levelcounting() < page && !Tap(*c.forwardbutton)) return false;
        if (c.levelcounting() > page && !Tap(*c.backwardbutton)) return false;
        return Tap(Entry(mode, level));
    }

    // The rewarded requests since the start, as "key:value".
    std::vector<std::string> RewardedRequests() const {
        std::vector<std::string> out;
        for (const TraceEvent& e : engine.trace())
            if (e.kind == "ad" && e.fields.value("format", "") == "rewarded" &&
                e.fields.value("action", "") == "request")
                out.push_back(e.fields.value("key", "") + ":" +
                              std::to_string(e.fields.value("value", -1)));
        return out;
    }

    Engine engine;
    MainMenu* menu = nullptr;
};

}  // namespace momsim::menu_test
