#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ads/ads_inapp_manager.h"
#include "core/pop_up_manager.h"
#include "core/prefs_keys.h"
#include "menu/main_menu.h"
#include "platform/engine.h"
#include "platform/tween.h"
#include "scenes/scenes.h"

namespace momsim::menu_test {

using PanelField = Ref<CanvasGroup> MainMenu::*;

// The menu scene as the game builds it; the game scene it leads to is an empty stand-in. The
// device is offline, so the advert start-up stays quiet and every interstitial attempt ends as
// "no advert"; tests of real adverts live with the facade.
class MenuScene : public ::testing::Test {
protected:
    Engine engine;
    MainMenu* menu = nullptr;

    // `before` runs on the fresh store, before the menu starts.
    void Open(const std::function<void()>& before = {}) {
        engine.app().reachability = NetworkReachability::NotReachable;
        scenes::RegisterAll(engine);
        engine.RegisterScene(scene_names::MainGame, [] {});
        if (before) before();
        ASSERT_TRUE(engine.LoadSceneNow(scene_names::mainMenu));
        ASSERT_TRUE(AdsInappManager::instance);
        AdsInappManager::instance->SetServicesReady(true);
        engine.Step();  // the menu starts
        menu = MainMenu::instance.get();
        ASSERT_NE(menu, nullptr);
    }

    void Reopen() {
        ASSERT_TRUE(engine.LoadSceneNow(scene_names::mainMenu));
        engine.Step();
        menu = MainMenu::instance.get();
        ASSERT_NE(menu, nullptr);
    }

    // Through a reference: g++'s alignment check misreads `menu->*handler` on a member pointer.
    void Call(void (MainMenu::*handler)()) {
        MainMenu& m = *menu;
        (m.*handler)();
    }

    static AdsInappManager& ads() { return *AdsInappManager::instance; }

    void RunSeconds(double s) { engine.RunFrames(static_cast<int>(std::lround(s * 30))); }

    bool Shown(PanelField p) const {
        const CanvasGroup* g = (menu->*p).get();
        return g && g->alpha == 1 && g->interactable && g->blocksRaycasts;
    }
    bool Hidden(PanelField p) const {
        const CanvasGroup* g = (menu->*p).get();
        return g && g->alpha == 0 && !g->interactable && !g->blocksRaycasts;
    }

    size_t Mark() const { return engine.trace().size(); }
    size_t Count(size_t since, const std::string& kind,
                 const std::function<bool(const nlohmann::json&)>& match = {}) const {
        size_t n = 0;
        for (size_t i = since; i < engine.trace().size(); ++i) {
            const TraceEvent& e = engine.trace()[i];
            if (e.kind == kind && (!match || match(e.fields))) ++n;
        }
        return n;
    }
    size_t Interstitials(size_t since, int location = 0) const {
        return Count(since, "ad", [location](const nlohmann::json& f) {
            return f.value("format", "") == "interstitial" && f.value("action", "") == "request" &&
                   (location == 0 || f.value("location", 0) == location);
        });
    }
    size_t Events(size_t since, const std::string& name, const std::string& value) const {
        return Count(since, "analytics", [&](const nlohmann::json& f) {
            return f.value("name", "") == name && f.value("value", "") == value;
        });
    }
    size_t Clicks(size_t since) const {
        return Count(since, "audio", [](const nlohmann::json& f) {
            return f.value("clip", "") == "ButtonClick" && f.value("action", "") == "play";
        });
    }

    // The tweens of id `id` on the elements of the panel that id belongs to (a level panel's
    // carousel pages carry the same id, and the moves leave those to the carousel).
    std::vector<Tween*> ElementTweens(const std::string& id) const {
        using List = std::vector<Ref<GameObject>> MainMenu::*;
        const std::pair<const char*, List> lists[] = {{"MENU", &MainMenu::menuPanelUIElements},
                                                      {"MODE", &MainMenu::modePanelUI},
                                                      {"STORE", &MainMenu::StoreUI},
                                                      {"LEVELNEW", &MainMenu::levelUInew},
                                                      {"LEVELTOUCH", &MainMenu::levelUIgoodnews},
                                                      {"LEVELANGEL", &MainMenu::levelUIangel}};
        std::vector<Tween*> out;
        for (const auto& [listId, list] : lists) {
            if (id != listId) continue;
            const MainMenu& m = *menu;
            for (const Ref<GameObject>& g : m.*list)
                for (const auto& c : g->components())
                    if (auto* t = dynamic_cast<Tween*>(c.get()); t && t->id == id) out.push_back(t);
        }
        EXPECT_FALSE(out.empty()) << "no element carries " << id;
        return out;
    }

    bool PopupShown() const {
        const PopUpManager* p = PopUpManager::instance.get();
        return p && p->popUpContainer->alpha == 1;
    }
    std::string PopupText() const { return PopUpManager::instance->messageText->text; }
    void ClosePopup() { PopUpManager::instance->OkBtn(); }

    GameObject& ModeEntry(size_t i) const { return *menu->modeonly.at(i); }
    bool ModeOpen(size_t i) const {
        GameObject& e = ModeEntry(i);
        return !e.GetChild(2)->activeSelf() && e.GetComponent<Button>()->interactable;
    }
};

}  // namespace momsim::menu_test
