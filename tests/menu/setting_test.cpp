/*
 * Drives the menu's settings panel through its slider and arrow buttons, then compares the widgets
 * with the volumes saved in the engine's preferences. The fixture can seed those preferences
 * before it opens the menu, and the tests read the outcome through its small accessors. A table of
 * saved pairs covers what the panel shows on opening. The other tests walk one open panel through
 * a sequence of steps, where each step starts from the state the last one left.
 */
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/sound_manager.h"
#include "platform/audio.h"
#include "tests/menu/menu_parts_fixture.h"

namespace momsim::menu_test {
namespace {

class SettingPanel : public MenuParts {
protected:
    // An absent volume leaves its key as it is and does not clear it, so a test may write the keys
    // itself and pass two nullopts.
    void OpenWith(std::optional<float> music, std::optional<float> sound) {
        if (music) engine.prefs().WriteFloat(keys::music, *music);
        if (sound) engine.prefs().WriteFloat(keys::sound, *sound);
        Open();
        CanvasGroup_On_Off(menu->settingpanel, true);
        setting = engine.FindByPath("Setting")->GetComponent<Setting>();
        // A fatal gtest assertion needs a void function, so the component is handed on through a
        // member instead of being returned.
        ASSERT_NE(setting, nullptr);
    }
    GameObject& Control(const std::string& name) {
        return *engine.FindByPath("Canvas/settingpanel/settingcontainer/" + name);
    }
    // The default of -1 lies outside the volumes used here, so a key that was never written cannot
    // pass for silence.
    float Music() { return engine.prefs().ReadFloat(keys::music, -1); }
    float Sound() { return engine.prefs().ReadFloat(keys::sound, -1); }
    float SliderValue() const { return setting->slider->value; }
    const std::string& OnOff() const { return setting->onoff->text; }

    Setting* setting = nullptr;
};

struct OpenCase {
    const char* what;
    std::optional<float> music, sound;
    float shown;  // on the slider, and then under both keys
    const char* onoff;
};

void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.what;
}

// The effects volume wins over the music volume: 0.3 and 0.8 give 0.8 on the slider and under both
// keys. The label follows a different rule, for with music 0.6 and effects 0 the slider drops to 0
// and the label still reads ON.
const OpenCase kOpens[] = {
    {"fresh game", std::nullopt, std::nullopt, 1.0f, "ON"},
    {"both silent", 0.0f, 0.0f, 0.0f, "OFF"},
    {"music lower than effects", 0.3f, 0.8f, 0.8f, "ON"},
    {"effects silent", 0.6f, 0.0f, 0.0f, "ON"},
    {"only effects saved", std::nullopt, 0.25f, 0.25f, "ON"},
};

class OpeningTheSettings : public SettingPanel, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpeningTheSettings, ShowsTheEffectsVolumeAndSavesItForBoth) {
    const OpenCase& c = GetParam();
    OpenWith(c.music, c.sound);
    EXPECT_FLOAT_EQ(SliderValue(), c.shown);
    EXPECT_FLOAT_EQ(Music(), c.shown);
    EXPECT_FLOAT_EQ(Sound(), c.shown);
    EXPECT_EQ(OnOff(), c.onoff);
}

INSTANTIATE_TEST_SUITE_P(SavedVolumes, OpeningTheSettings, ::testing::ValuesIn(kOpens),
                         [](const ::testing::TestParamInfo<OpenCase>& info) {
                             return CaseName(info.param.what);
                         });

TEST_F(SettingPanel, TheSliderSetsBothVolumesHeardTheNextFrame) {
    OpenWith(std::nullopt, std::nullopt);
    // Ends on 0 straight after 1, so the audio source checked below must have taken the last value
    // and not the loudest.
    for (float v : {0.0f, 0.45f, 1.0f, 0.0f}) {
        setting->slider->SetValue(v);
        EXPECT_FLOAT_EQ(Music(), v);
        EXPECT_FLOAT_EQ(Sound(), v);
        EXPECT_EQ(OnOff(), v > 0 ? "ON" : "OFF") << v;
    }
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(SoundManager::instance->audiosource->volume, 0.0f);
}

struct TogglePress {
    const char* arrow;
    const char* onoff;
    float volume;
};

// Either arrow acts as the same toggle, and the volume from before is not restored: from a saved
// 0.4 the presses give 1, 0 and 1.
TEST_F(SettingPanel, TheToggleTurnsFullOnFirstWhateverTheVolume) {
    for (float saved : {1.0f, 0.4f, 0.0f}) {
        SCOPED_TRACE("saved " + std::to_string(saved));
        // The pass before left both keys at 1, so each pass writes its own start.
        engine.prefs().WriteFloat(keys::music, saved);
        engine.prefs().WriteFloat(keys::sound, saved);
        OpenWith(std::nullopt, std::nullopt);
        const TogglePress presses[] = {
            {"forWardBtn", "ON", 1.0f},
            {"backWardBtn", "OFF", 0.0f},
            {"backWardBtn", "ON", 1.0f},
        };
        for (const TogglePress& p : presses) {
            ASSERT_TRUE(Tap(Control(p.arrow)));
            EXPECT_EQ(OnOff(), p.onoff);
            EXPECT_FLOAT_EQ(SliderValue(), p.volume);
            EXPECT_FLOAT_EQ(Music(), p.volume);
            EXPECT_FLOAT_EQ(Sound(), p.volume);
        }
    }
}

TEST_F(SettingPanel, TheGraphicsLabelWrapsBothWays) {
    struct Step {
        const char* arrow;
        const char* label;
    };
    const std::vector<std::vector<Step>> runs = {
        {{"OnForwardButtonClickedGraphic", "MEDIUM"}},
        {{"OnBackButtonClickedGraphic", "HIGH"}},
        {{"OnForwardButtonClickedGraphic", "MEDIUM"},
         {"OnForwardButtonClickedGraphic", "HIGH"},
         {"OnForwardButtonClickedGraphic", "LOW"}},
        {{"OnBackButtonClickedGraphic", "HIGH"},
         {"OnBackButtonClickedGraphic", "MEDIUM"},
         {"OnForwardButtonClickedGraphic", "HIGH"}},
    };
    for (const auto& run : runs) {
        // Each run opens the panel anew and expects LOW, although the run before may have ended on
        // MEDIUM or HIGH.
        OpenWith(std::nullopt, std::nullopt);
        EXPECT_EQ(setting->graphicsText->text, "LOW");
        for (const Step& s : run) {
            ASSERT_TRUE(Tap(Control(s.arrow)));
            EXPECT_EQ(setting->graphicsText->text, s.label) << s.arrow;
        }
        EXPECT_FLOAT_EQ(Music(), 1.0f) << "the graphics choice touches no volume";
    }
}

}  // namespace
}  // namespace momsim::menu_test
