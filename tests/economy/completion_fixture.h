/*
 * Gives the completion-screen tests an engine of their own, opens the screen in it and offers
 * short helpers to run time, press buttons and read objects or traced events. Open has to come
 * first, since it loads the scene and fills cm. The helpers then look objects up by name in the
 * running engine and search its whole trace from the beginning.
 */
#pragma once

#include <cctype>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "ads/ads_inapp_manager.h"
#include "core/prefs_keys.h"
#include "economy/complete_manager.h"
#include "economy/fortune_wheel.h"
#include "platform/engine.h"
#include "platform/random_stream.h"
#include "platform/ui.h"
#include "scenes/level_complete_scene.h"
#include "scenes/scenes.h"

namespace momsim::economy_test {

// A case's description as a test name.
inline std::string CaseName(const char* what) {
    // Characters are replaced one for one, so "Angel's newest" becomes "Angel_s_newest".
    std::string out;
    for (const char* p = what; *p; ++p)
        out += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return out;
}

// The completion scene as the game builds it; the scenes it leads to are empty stand-ins, so a
// test sees which one was asked for.
class CompletionScreen : public ::testing::Test {
protected:
    // The fatal assertions need a void function and leave only Open, not the test that called it.
    void Open(const std::string& mode, int level) {
        scenes::RegisterAll(engine);
        engine.RegisterScene(scene_names::MainGame, [] {});
        engine.RegisterScene(scene_names::mainMenu, [] {});
        Prefs().WriteString(keys::ModeName, mode);
        if (const auto* row = completeManager::FindMode(mode))
            Prefs().WriteInt(row->levelKey, level);
        ASSERT_TRUE(engine.LoadSceneNow(scene_names::levelComplete));
        ASSERT_TRUE(AdsInappManager::instance);
        AdsInappManager::instance->SetServicesReady(true);
        cm = completeManager::Instance.get();
        ASSERT_NE(cm, nullptr);
    }

    // Thirty frames make a second and fractions round up, so 0.5 runs 15 frames and 0.05 runs 2.
    void RunSeconds(double s) { engine.RunFrames(static_cast<int>(std::ceil(s * 30))); }

    // Objects already being destroyed are passed over, so a leftover cannot hide a live object of
    // the same name.
    GameObject& Find(const std::string& name) {
        for (GameObject* g : engine.AllObjects())
            if (g->name == name && !g->destroying()) return *g;
        ADD_FAILURE() << "no object " << name;
        // Static, because the caller gets a reference that must outlive this call; the failure is
        // already recorded and the test goes on.
        static GameObject none("none", 0);
        return none;
    }
    bool Active(const std::string& name) { return Find(name).activeInHierarchy(); }
    bool Click(const std::string& name) {
        Button* b = Find(name).GetComponent<Button>();
        return b && b->Click();
    }
    const std::string& TextOf(const std::string& name) {
        return Find(name).GetComponent<Text>()->text;
    }

    // Without a field this counts all events of the kind; with one, events that lack the field do
    // not count.
    size_t Count(const std::string& kind, const std::string& field = {},
                 const std::string& value = {}) const {
        size_t n = 0;
        for (const TraceEvent& e : engine.trace())
            if (e.kind == kind &&
                (field.empty() || (e.fields.contains(field) && e.fields[field] == value)))
                ++n;
        return n;
    }
    bool Analytics(const std::string& param, const std::string& value) const {
        for (const TraceEvent& e : engine.trace())
            if (e.kind == "analytics" && e.fields.value("param", "") == param &&
                e.fields.value("value", "") == value)
                return true;
        return false;
    }

    // A run seed whose wheel draw comes out as `draw`.
    static uint32_t SeedFor(int draw) {
        // The draw must be one that the range can produce, as the search ends only on a match.
        for (uint32_t s = 1;; ++s)
            if (RandomStream("wheel", s).Range(0, 12) == draw) return s;
    }

    Engine engine;
    // Null until Open has loaded the scene.
    completeManager* cm = nullptr;
};

}  // namespace momsim::economy_test
