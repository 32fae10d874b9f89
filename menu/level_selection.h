#pragma once

#include <span>
#include <vector>

#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/ui.h"

namespace momsim {

class MainMenu;

// What differs between the level carousels of the three modes.
struct CarouselMode {
    int mode;               // 1, 2 or 3
    const char* modeName;   // as stored under "ModeName"
    const char* unlockKey;  // the highest open level
    const char* levelKey;   // the level to play
    const char* trialKey;   // 1 while that level is a trial play
    const char* unlockReward;
    const char* trialReward;
    const char* pageTweenId;
    void (MainMenu::*levelStart)();
    bool reapplyModeLocks;  // its counter opens the next mode
};

// One level carousel: which levels are open, which one can be unlocked by a rewarded advert,
// which locked ones can be tried once after one, and the two pages of entries. The entries'
// children, by index: 0 the number, 1 the selection marker, 2 the lock cover, 3 the unlock badge,
// 4 the trial badge. The scene lays every entry out locked; the code only opens them.
class LevelSelection : public Component {
public:
    static constexpr size_t kMarker = 1, kLockCover = 2, kUnlockBadge = 3, kTrialBadge = 4;

    Ref<GameObject> forwardbutton, backwardbutton;

    void levelSelect(int currentLevel);
    // Reward handlers: the next level opens; level `i` may be played once.
    void WatchAdToUnLockLevel();
    void WatchAdToPlaylevel(int i);
    void ForwardBtn();
    void OnBackwardButtonClick();
    void OkBtn();
    void Objects(const Ref<CanvasGroup>& panel);
    void EnablingObjects(const Ref<CanvasGroup>& panel);

    // The saved counter as this list reads it: never below 0 nor past the last entry.
    int unlockedUpTo();
    int levelcounting() const { return levelcounting_; }
    const Ref<GameObject>& popupcontainer() const { return popupcontainer_; }
    const Ref<CanvasGroup>& popupcanvas() const { return popupcanvas_; }
    const CarouselMode& row() const { return row_; }

    void Start() override;

    static std::span<const CarouselMode> ModeTable();
    // The live carousel of a mode (1 to 3), or null.
    static LevelSelection* ForMode(int mode);

    // The scene's lists under their shared names: the entries (position = level index) and the
    // pages.
    virtual std::vector<Ref<GameObject>>& entries() = 0;
    virtual std::vector<Ref<CanvasGroup>>& pages() = 0;

protected:
    explicit LevelSelection(const CarouselMode& row) : row_(row) {}
    virtual void ClaimInstance() = 0;
    // Applies the counter to the entries.
    void Refresh();

private:
    int entryCount() { return static_cast<int>(entries().size()); }
    GameObject* Part(int entry, size_t child);
    bool Shown(int entry, size_t child);
    void SetPart(int entry, size_t child, bool shown);
    void StartLevel(int level);
    void ShowPopupBackground();
    void TurnPage(int step);
    Sequence HideBackgroundAfterTween();

    const CarouselMode& row_;
    int levelcounting_ = 0;
    Ref<GameObject> popupcontainer_;
    Ref<CanvasGroup> popupcanvas_;
};

// The three carousels. Each keeps its own `instance` and names its lists as the scene does.
class LevelSelectionNew : public LevelSelection {
public:
    static inline Ref<LevelSelectionNew> instance;
    std::vector<Ref<GameObject>> levelsNew;
    std::vector<Ref<CanvasGroup>> levelcontainerNew;  // the pages

    LevelSelectionNew();
    void Levellockednew() { Refresh(); }

    std::vector<Ref<GameObject>>& entries() override { return levelsNew; }
    std::vector<Ref<CanvasGroup>>& pages() override { return levelcontainerNew; }

protected:
    void ClaimInstance() override { instance = this; }
};

class LevelSelectionGoodNews : public LevelSelection {
public:
    static inline Ref<LevelSelectionGoodNews> instance;
    std::vector<Ref<GameObject>> levelsgoodnews;
    std::vector<Ref<CanvasGroup>> levelcontainergoodnews;

    LevelSelectionGoodNews();
    void Levellockedgoodnews() { Refresh(); }

    std::vector<Ref<GameObject>>& entries() override { return levelsgoodnews; }
    std::vector<Ref<CanvasGroup>>& pages() override { return levelcontainergoodnews; }

protected:
    void ClaimInstance() override { instance = this; }
};

class LevelSelectionAngel : public LevelSelection {
public:
    static inline Ref<LevelSelectionAngel> instance;
    std::vector<Ref<GameObject>> levelsangel;
    std::vector<Ref<CanvasGroup>> levelcontainerangel;

    LevelSelectionAngel();
    void Levellockedangel() { Refresh(); }

    std::vector<Ref<GameObject>>& entries() override { return levelsangel; }
    std::vector<Ref<CanvasGroup>>& pages() override { return levelcontainerangel; }

protected:
    void ClaimInstance() override { instance = this; }
};

}  // namespace momsim
