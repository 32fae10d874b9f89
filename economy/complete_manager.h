#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/ui.h"

namespace momsim {

// The level completion screen: behind the location-10 interstitial it pays the level's coins
// once, raises the mode's unlock counter, shows the completion panel or the wheel, and leads on
// to the next level, a replay or the menu.
class completeManager : public Component {
public:
    static inline Ref<completeManager> Instance;

    int32_t total = 0;
    int32_t total100 = 0;  // paid instead of total for the first level of the first mode
    Ref<Text> totalincome;
    Ref<GameObject> loadingpanel, CompletePanel, SpainWheelPanel, SpainWheelButton;
    std::vector<Ref<GameObject>> TWOBTN;
    Ref<GameObject> NOTHANKS, XBUTTON, MENU, REPLAY;
    Ref<Button> NEXT;
    std::vector<Ref<GameObject>> COMPLETEUI;
    Ref<GameObject> completecontainer, conpletepanel;
    std::vector<Ref<AudioSource>> Voice;

    void SpinTrunOff();
    void NoThanksBtn();
    void GoToMenu();
    void GoToReplay();
    void GoToNextLevel();
    void startloadAfterBufferFunction();
    void SpinTrunOffAftarRwarded();

    // What differs between the modes.
    enum class AtLastLevel { RaiseModeLock, PullBack };
    struct ModeRow {
        const char* mode;
        const char* levelKey;   // the level being played
        const char* unlockKey;  // the highest unlocked level
        const char* trialKey;   // 1 while the level is a trial play
        const char* eventPrefix;
        const char* nextMode;
        int lastIndex;
        uint32_t spinLevels;  // bit i: level i shows the wheel at once
        bool firstLevelPaysMore;
        const char* payLogFirst;  // breadcrumbs of the payment, or null
        const char* payLogOther;
        const char* payLogEnd;
        const char* unlockLog;
        AtLastLevel atLastLevel;
    };
    static std::span<const ModeRow> ModeTable();
    static const ModeRow* FindMode(const std::string& mode);
    static bool IsSpinLevel(const ModeRow& row, int level) {
        return level >= 0 && level < 32 && (row.spinLevels >> level & 1u) != 0;
    }

    bool paid() const { return paid_; }
    bool leaving() const { return leaving_; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Sequence AskForAdvert();
    void HandleMode();
    void AdvanceUnlock();
    bool ClaimLeave();
    bool StartLoad(const char* scene);
    Sequence Leave(const char* logValue, const char* scene);
    Sequence NextLevel();
    void Breadcrumb(const char* line) const;
    void Event(const std::string& value) const;

    bool paid_ = false;
    bool leaving_ = false;
};

}  // namespace momsim
