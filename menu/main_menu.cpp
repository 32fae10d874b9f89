/*
 * Runs the menu scene from tables: a button handler passes its own name to RunMove, which finds
 * the row in kMoves and starts RunSteps, a sequence that performs the waits and hands the other
 * steps to ApplyStep. An Advert step goes through RequestAdvert, and AfterAdvert then plays the
 * row's second list as a separate sequence. Such a move sets lockedParts_ to 2, and new moves are
 * dropped until both parts are released. PANELNAME carries the store's origin from the opening
 * move to StoreBackDelay. Coins and mode unlocks are kept in Prefs, and ModeLocked turns the
 * stored unlocks into open entries.
 */
#include "menu/main_menu.h"
#include "ads/analytics_events.h"

#include <cstring>
#include <iterator>
#include <memory>

#include "ads/ads_inapp_manager.h"
#include "core/coins.h"
#include "core/pop_up_manager.h"
#include "core/prefs_keys.h"
#include "core/sound_manager.h"
#include "platform/check.h"
#include "platform/engine.h"
#include "platform/tween.h"

namespace momsim {

namespace {

// The panels the moves name. `Level` stands for the level panel of the move's own mode.
enum class P : uint8_t { Menu, Mode, Exit, Setting, Store, RateUs, New, Good, Angel, Level };

// Holds pointers to members rather than objects, so the table can be constexpr and is applied to
// the running menu with this->*. A null container or elements pointer has to be tested before it
// is applied.
struct PanelParts {
    Ref<CanvasGroup> MainMenu::*panel;
    Ref<GameObject> MainMenu::*container;              // null: the panel has none
    std::vector<Ref<GameObject>> MainMenu::*elements;  // null: no animated elements
    const char* id;                                    // the elements' tween id
};

// Indexed by P.
constexpr PanelParts kPanels[] = {
    {&MainMenu::menupanel, nullptr, &MainMenu::menuPanelUIElements, "MENU"},
    {&MainMenu::modePanel, &MainMenu::modecontainer, &MainMenu::modePanelUI, "MODE"},
    {&MainMenu::exitpanel, &MainMenu::exitcontainer, nullptr, nullptr},
    {&MainMenu::settingpanel, &MainMenu::settingcontainer, nullptr, nullptr},
    {&MainMenu::storepanel, &MainMenu::storecontainer, &MainMenu::StoreUI, "STORE"},
    {&MainMenu::rateuspanel, &MainMenu::rateuscontainer, nullptr, nullptr},
    {&MainMenu::levelpanelnew, &MainMenu::levelcontainernew, &MainMenu::levelUInew, "LEVELNEW"},
    {&MainMenu::levelpanelgoodnews, &MainMenu::levelcontainergoodnews, &MainMenu::levelUIgoodnews,
     "LEVELTOUCH"},
    {&MainMenu::levelpanelangel, &MainMenu::levelcontainerangel, &MainMenu::levelUIangel,
     "LEVELANGEL"},
};

// Wait and LoadGame suspend, so RunSteps carries them out itself; the others are handled by
// ApplyStep. Advert only makes the request: the steps listed after it go on without waiting for
// the advert to end.
enum class Op : uint8_t {
    Out,               // the panel's elements play their id backwards
    In,                // ... forwards
    OutEveryTween,     // every tween carrying the panel's id plays backwards
    ContainerOut,      // the container's tween backwards
    ContainerIn,       // ... forwards
    ContainerRestart,  // ... from its beginning
    Wait,              // game seconds
    Show,              // EnablingObjects(a, b)
    On,                // CanvasGroup_On_Off(a, true)
    Off,               // CanvasGroup_On_Off(a, false)
    Loading,           // the loading cover shown (flag) or hidden
    Advert,            // an interstitial; the row's after-advert step is its continuation
    MrecUp,            // MREC shown, banner hidden (flag: banner hidden first)
    BannerBack,        // MREC hidden, banner shown
    Preload,           // an interstitial loaded in advance
    Event,             // the row's event
    Name,              // PANELNAME = the row's panel name
    StoreBack,         // StoreBackDelay
    LoadGame,          // the game scene loaded in the background, then 1 s
};

}  // namespace

// Declared public in the class so that the tables in the unnamed namespace can name it. Fields an
// op does not read keep their defaults.
struct MainMenu::Step {
    Op op;
    P a = P::Menu;
    P b = P::Menu;
    float seconds = 0;  // a wait, or an advert's loading time
    int number = 0;     // an advert's location
    bool flag = false;  // an advert's custom loading; the cover shown; banner hidden first
};

// Rows and their step lists need static storage: running sequences and the advert callback keep
// pointers to them over many frames.
struct MainMenu::MoveRow {
    const char* handler;
    bool guard;  // ignored while more than one finger is down
    bool click;
    // Has to be a real panel, not P::Level itself, which has no entry in kPanels.
    P level;  // what P::Level stands for
    std::span<const Step> steps;
    std::span<const Step> afterAdvert;  // runs as its own timed sequence when the advert is over
    const char* screen = nullptr;       // the event's name
    const char* event = nullptr;        // its "ButtonClick" value
    const char* panelName = nullptr;    // written to PANELNAME
};

namespace {

using S = MainMenu::Step;
using Row = MainMenu::MoveRow;

constexpr float kAdWait = 0.1f;

// These small builders set just the fields that their op reads, which keeps the step lists below
// readable as a script.
constexpr S Out(P p) {
    return {.op = Op::Out, .a = p};
}
constexpr S In(P p) {
    return {.op = Op::In, .a = p};
}
constexpr S Wait(float s) {
    return {.op = Op::Wait, .seconds = s};
}
constexpr S Do(Op op, P p = P::Menu) {
    return {.op = op, .a = p};
}
constexpr S Show(P shown, P hidden) {
    return {.op = Op::Show, .a = shown, .b = hidden};
}
// Advert(2) therefore means location 2, a loading time of 4 s and no custom loading.
constexpr S Advert(int location, float loadingTime = 4, bool customLoading = false) {
    return {.op = Op::Advert, .seconds = loadingTime, .number = location, .flag = customLoading};
}
constexpr S Loading(bool shown) {
    return {.op = Op::Loading, .flag = shown};
}
constexpr S MrecUp(bool bannerFirst = false) {
    return {.op = Op::MrecUp, .flag = bannerFirst};
}

// clang-format off
constexpr S kPlay[] = {Out(P::Menu), Loading(true), Advert(1, 6, true), Wait(6), Loading(false)};
// Starts when the advert is over, independently of the 6 s cover in kPlay. If the advert ends
// after 3 s, the mode panel is switched on then, under the cover, and the menu stays locked until
// the cover goes at 6 s.
constexpr S kPlayfunctionalityafterad[] = {
    Do(Op::Off, P::Menu), Do(Op::On, P::Mode), Do(Op::ContainerIn, P::Mode), In(P::Mode),
    Do(Op::Event)};

// The menu panel stays on for 0.7 s so that its elements can be seen playing out; switching panels
// first would hide that animation.
constexpr S kOpenExit[] = {Out(P::Menu), Wait(0.7f), Do(Op::ContainerRestart, P::Exit),
                           Show(P::Exit, P::Menu), MrecUp(), Do(Op::Event)};
// Only animations run here. The exit panel stays on until the advert is over, and the next list
// then does the switching.
constexpr S kCloseExit[] = {Do(Op::ContainerOut, P::Exit), Wait(0.5f), In(P::Menu), Advert(2)};
constexpr S kAfterbufferfunctionality[] = {Do(Op::BannerBack), Do(Op::On, P::Menu),
                                           Do(Op::Off, P::Exit), Do(Op::Event)};

// The event needs the advert manager, like every event here.
constexpr S kOpenSetting[] = {Out(P::Menu), Do(Op::Preload), Wait(0.7f),
                              Do(Op::ContainerRestart, P::Setting), Show(P::Setting, P::Menu),
                              MrecUp(), Do(Op::Event)};
// The close does not wait for the advert: it animates back underneath.
constexpr S kSaveSetting[] = {Do(Op::ContainerOut, P::Setting), Advert(3), Wait(0.7f), In(P::Menu),
                              Do(Op::BannerBack), Show(P::Menu, P::Setting), Do(Op::Event)};

// The Name step records where the store was opened from; without it StoreBackDelay could not pick
// the way back.
constexpr S kMenuToStore[] = {Out(P::Menu), Wait(0.5f), Do(Op::ContainerRestart, P::Store),
                              In(P::Store), Show(P::Store, P::Menu), Do(Op::Name), Do(Op::Event)};
// The store appears after 0.5 + 0.7 = 1.2 s, against 0.5 s from the main menu, because the mode
// panel also has a container to play out.
constexpr S kModeToStore[] = {Out(P::Mode), Wait(0.5f), Do(Op::ContainerOut, P::Mode), Wait(0.7f),
                              Do(Op::ContainerRestart, P::Store), In(P::Store),
                              Show(P::Store, P::Mode), Do(Op::Name), Do(Op::Event)};
constexpr S kLevelToStore[] = {Out(P::Level), Wait(0.5f), Do(Op::ContainerOut, P::Level),
                               Wait(0.7f), Do(Op::ContainerRestart, P::Store), In(P::Store),
                               Show(P::Store, P::Level), Do(Op::Name), Do(Op::Event)};
// The store panel is still on when this list ends; StoreBackDelay hides it once the advert is
// over.
constexpr S kBackFromStore[] = {Out(P::Store), Wait(0.5f), Do(Op::ContainerOut, P::Store),
                                Wait(0.7f), Advert(4)};
constexpr S kStoreBackDelay[] = {Do(Op::StoreBack)};

constexpr S kOpenRateUs[] = {Out(P::Menu), Wait(0.5f), Do(Op::ContainerRestart, P::RateUs),
                             Show(P::RateUs, P::Menu), MrecUp(true), Do(Op::Event)};
// The banner switch back belongs to the rate-us dialog.
constexpr S kCloseRateUs[] = {Do(Op::ContainerOut, P::RateUs), Wait(0.7f), In(P::Menu),
                              Show(P::Menu, P::RateUs)};

// This list ends right after the request and gives up one part of the lock. The list below holds
// the other part for its 0.5 + 0.7 = 1.2 s after the advert.
constexpr S kBackFromMode[] = {Out(P::Mode), Wait(0.5f), Advert(5)};
constexpr S kBackfrommodeafterad[] = {Wait(0.5f), Do(Op::ContainerOut, P::Mode), Wait(0.7f),
                                      In(P::Menu), Show(P::Menu, P::Mode), Do(Op::Event)};

constexpr S kOpenModePanel[] = {Out(P::Mode)};
constexpr S kModeToLevel[] = {Do(Op::OutEveryTween, P::Mode), Wait(0.5f),
                              Do(Op::ContainerOut, P::Mode), Wait(0.4f),
                              Do(Op::ContainerIn, P::Level), In(P::Level),
                              Show(P::Level, P::Mode), Do(Op::Preload)};
constexpr S kLevelBack[] = {Out(P::Level), Advert(7)};
constexpr S kLevelBackAfterad[] = {Wait(0.5f), Do(Op::ContainerOut, P::Level), Wait(0.7f),
                                   Do(Op::ContainerRestart, P::Mode), In(P::Mode),
                                   Show(P::Mode, P::Level), Do(Op::Event)};

// The level start: mode 1 takes 2.0 s to its advert and hides its panel 0.5 s later, the others
// take 1.8 s and hide theirs at once.
constexpr S kLevelStartNew[] = {Out(P::Level), Wait(0.5f), Do(Op::ContainerOut, P::Level),
                                Wait(0.5f), Loading(true), Wait(1), Advert(6, 6), Wait(0.5f),
                                Do(Op::Off, P::Level)};
constexpr S kLevelStartOther[] = {Out(P::Level), Wait(0.5f), Do(Op::ContainerOut, P::Level),
                                  Wait(0.3f), Loading(true), Wait(1), Advert(6, 6),
                                  Do(Op::Off, P::Level)};
// The cover raised by the level start is not lowered by any step here, so it hides the menu while
// the game scene loads.
constexpr S kAfterbufferFunctionalitySceneAngel[] = {Do(Op::LoadGame)};

// Rows are found by name, so their order is free, but the handler text must match the string
// passed to RunMove exactly. A new handler needs its row here, or the check in RunMove fails.
constexpr Row kMoves[] = {
    {"Play", false, true, P::New, kPlay, kPlayfunctionalityafterad, events::MainMenu, events::PlayButton},
    {"openExitPanel", true, true, P::New, kOpenExit, {}, events::MainMenu, events::ExitPanelOpen},
    {"closeExitPanel", true, true, P::New, kCloseExit, kAfterbufferfunctionality, events::MainMenu,
     events::ExitPanelClose},
    {"openSettingPanel", true, true, P::New, kOpenSetting, {}, events::MainMenu, events::SettingPanelOpen},
    {"saveBtnSetting", true, true, P::New, kSaveSetting, {}, events::MainMenu, events::SettingPanelClose},
    {"openStoreFromMainMenu", true, true, P::New, kMenuToStore, {}, events::MainMenu, events::StorePanelOpen,
     "MAINMENU"},
    {"openStoreFromMode", false, true, P::New, kModeToStore, {}, events::ModeSelection,
     events::StorePanelOpen, "MODE SELECTION"},
    {"openStoreFromLevelSelectionNew", false, true, P::New, kLevelToStore, {},
     events::FristModeLevelSelection, events::StorePanelOpen, "levelselectionNew"},
    {"openStoreFromLevelSelectionPregancyIsTouch", false, true, P::Good, kLevelToStore, {},
     events::SecondModeLevelSelection, events::StorePanelOpen, "levelselectionPregancyIsTouch"},
    {"openStoreFromLevelSelectionAngelIsArriving", false, true, P::Angel, kLevelToStore, {},
     events::ThirdModeLevelSelection, events::StorePanelOpen, "levelselectionAngelIsArriving"},
    {"backFromStorePanel", true, true, P::New, kBackFromStore, kStoreBackDelay},
    {"OpenRateUsPanel", true, true, P::New, kOpenRateUs, {}, events::MainMenu, events::RateusPanelOpen},
    {"CloseRateus", false, true, P::New, kCloseRateUs, {}},
    {"backFromModeSelection", true, true, P::New, kBackFromMode, kBackfrommodeafterad,
     events::ModeSelection, events::BackButton},
    {"OpenModePanel", false, false, P::New, kOpenModePanel, {}},
    {"newIsComming", false, true, P::New, kModeToLevel, {}},
    {"GoodNews", false, true, P::Good, kModeToLevel, {}},
    {"AngelIsArriving", false, true, P::Angel, kModeToLevel, {}},
    {"backFromLevelPanelNew", false, true, P::New, kLevelBack, kLevelBackAfterad,
     events::FristModeLevelSelection, events::BackButton},
    {"backFromLevelPanelPregancyIsTouch", false, true, P::Good, kLevelBack, kLevelBackAfterad,
     events::SecondModeLevelSelection, events::BackButton},
    {"backFromLevelPanelAngelIsArriving", false, true, P::Angel, kLevelBack, kLevelBackAfterad,
     events::ThirdModeLevelSelection, events::BackButton},
    {"SceneLoadNew", false, true, P::New, kLevelStartNew, kAfterbufferFunctionalitySceneAngel},
    {"SceneLoadPregancyIsTouch", false, true, P::Good, kLevelStartOther,
     kAfterbufferFunctionalitySceneAngel},
    {"SceneLoadAngel", false, true, P::Angel, kLevelStartOther,
     kAfterbufferFunctionalitySceneAngel},
};
// clang-format on

// Where the store goes back to, by the panel it was opened from.
struct StoreBackRow {
    // Must equal the panelName in the opening move's row letter for letter: "levelselectionNew"
    // leads back to P::New.
    const char* panelName;
    P to;
    // False for the main menu, whose container pointer in kPanels is null and must not be applied.
    bool containerIn;
    const char* screen;  // the "StorePanelClose" event's name, or none
};

constexpr StoreBackRow kStoreBack[] = {
    {"MAINMENU", P::Menu, false, events::MainMenu},
    {"MODE SELECTION", P::Mode, true, events::ModeSelection},
    {"levelselectionNew", P::New, true, nullptr},
    {"levelselectionPregancyIsTouch", P::Good, true, nullptr},
    {"levelselectionAngelIsArriving", P::Angel, true, nullptr},
};

// The two modes that unlock: by the previous mode's progress, or by an advert.
struct ModeUnlock {
    // Compared with kAllLevelsUnlocked: at 5 the next mode is still closed, at 6 it opens.
    const char* progressKey;  // the previous mode's level unlock counter
    const char* openKey;
    const char* shownKey;  // the "new mode" popup was shown
    const char* event;
    // Entry 0, the first mode, is not listed, as nothing here has to unlock it.
    size_t entry;  // in modeonly
};

constexpr ModeUnlock kModeUnlocks[] = {
    {keys::levellockedNew, keys::MODELOCKED, keys::FristModeDemo, events::SecondModeUnlock, 1},
    {keys::levellockedgoodnews, keys::MODELOCKEDS, keys::SecondModeDemo, events::ThirdModeUnlock,
     2},
};
// A counter above this is the last level of a seven-level mode.
constexpr int kAllLevelsUnlocked = 5;

struct Career {
    const char* mode;
    void (MainMenu::*move)();
    const char* event;
};

constexpr Career kCareers[] = {
    {modes::NewIsComming, &MainMenu::newIsComming, events::FristMode},
    {modes::GoodNews, &MainMenu::GoodNews, events::SecondMode},
    {modes::Angel, &MainMenu::AngelIsArriving, events::ThirdMode},
};

// The watch-to-unlock buttons: 0 on mode 2's cover, 1 on mode 3's.
constexpr const char* kUnlockRewards[] = {"SecondMode", "ThirdMode"};

constexpr int kStoreCoins = 500;

// P::Level has the value 9 while kPanels ends at index 8, so it is replaced before indexing. In a
// row whose level is P::Good, Level gives index 7, and P::Mode stays 1.
const PanelParts& Parts(const Row& row, P p) {
    return kPanels[static_cast<size_t>(p == P::Level ? row.level : p)];
}

// Gives null both for an empty handle and for an object without a Tween, so callers need a single
// test.
Tween* ContainerTween(const Ref<GameObject>& container) {
    GameObject* g = container.get();
    return g ? g->GetComponent<Tween>() : nullptr;
}

// Looked up again at each use instead of being kept, since sequences span many frames and the
// manager may be absent at some of them.
AdsInappManager* Ads() {
    return AdsInappManager::instance.get();
}

}  // namespace

// ---- panels

void MainMenu::CanvasGroup_On_Off(const Ref<CanvasGroup>& panel, bool on) {
    ::momsim::CanvasGroup_On_Off(panel, on);
}

void MainMenu::EnablingObjects(const Ref<CanvasGroup>& activepanel,
                               const Ref<CanvasGroup>& deactivepanel) {
    // The new panel is switched on before the old one goes off. The two must differ, because the
    // second call would hide a panel passed twice.
    on(activepanel);
    OnEnabless(deactivepanel);
}

void MainMenu::on(const Ref<CanvasGroup>& activepanel) {
    if (CanvasGroup* g = activepanel.get()) {
        g->interactable = true;
        g->alpha = 1;
        g->blocksRaycasts = true;
    }
}

// The object itself stays active, so all three values matter: with alpha alone at 0, an invisible
// panel could still take the taps meant for the one below.
void MainMenu::OnEnabless(const Ref<CanvasGroup>& deactivepanel) {
    if (CanvasGroup* g = deactivepanel.get()) {
        g->interactable = false;
        g->alpha = 0;
        g->blocksRaycasts = false;
    }
}

// ---- start

void MainMenu::Start() {
    // The first menu to start keeps the shared handle; a later one does not replace it.
    if (!instance) instance = this;
    CanvasGroup_On_Off(menupanel, true);
    Tween::PlayOn(menuPanelUIElements, "MENU", true);
    // Adding 0 leaves the balance as it is and serves to write it into the coin texts.
    COINS(0);
    ModeLocked();
    if (Ads()) Ads()->ShowBanner();
    Prefs().WriteInt(keys::MainGameShowPopupButtonAd, 0);
    // Comes last so that the values ModeLocked may have written are flushed along with the one
    // above.
    Prefs().Flush();
}

void MainMenu::OnDestroy() {
    // Only the menu that holds the handle clears it, so destroying another instance does not cut
    // callers off from the current one.
    if (instance.get() == this) instance.reset();
}

void MainMenu::Event(const char* screen, const std::string& value) const {
    // A null screen means that nothing is logged, which StoreBackDelay relies on for rows without
    // an event.
    if (screen && Ads()) Ads()->FirebaseLogEventInGame(screen, events::ButtonClick, value);
}

// ---- the moves

void MainMenu::RunMove(const char* handler) {
    const Row* row = nullptr;
    for (const Row& r : kMoves)
        if (std::strcmp(r.handler, handler) == 0) row = &r;
    MOMSIM_CHECK(row, "every menu move has its row");
    // Both tests come before the lock and the click sound, so an ignored tap is silent and changes
    // nothing.
    if (busy()) return;
    if (row->guard && TouchGuardBlocks()) return;
    // The main list is scanned in advance because the lock must be taken before the sequence
    // starts. A move without an Advert step leaves the counter at 0. An Advert belongs in this
    // list and at most once per row: afterAdvert is not scanned, and just two parts are counted.
    bool asksAdvert = false;
    for (const Step& s : row->steps)
        asksAdvert |= s.op == Op::Advert;
    // The move's own sequence and its after-advert step both have to finish.
    if (asksAdvert) lockedParts_ = 2;
    if (row->click) PlayClickSound();
    StartSequence(RunSteps(row, row->steps, asksAdvert));
}

// A coroutine that outlives the call, hence the pointer and the span into static tables.
// releasesLock is true for the main list of a move with an advert and for each after-advert list,
// so the two together bring the counter from 2 to 0.
Sequence MainMenu::RunSteps(const MoveRow* row, std::span<const Step> steps, bool releasesLock) {
    for (const Step& step : steps) {
        if (step.op == Op::Wait) {
            co_await WaitSeconds(step.seconds);
        } else if (step.op == Op::LoadGame) {
            // The new scene replaces the menu, and this sequence with it, once it is loaded.
            std::shared_ptr<AsyncOperation> load =
                Engine::Get().LoadSceneAsync(scene_names::MainGame);
            // A null operation skips the loop and goes straight to the one-second wait. While
            // loading lasts, this sequence keeps its part of the lock, so no other move can start.
            while (load && !load->isDone())
                co_await NextFrame();
            co_await WaitSeconds(1);
        } else {
            ApplyStep(*row, step);
        }
    }
    // Reached only after the last step, including its waits.
    if (releasesLock) ReleasePart();
}

// Performs one step without suspending. Steps that name no panel resolve to the defaulted Menu
// entry, which is harmless because their cases do not use it.
void MainMenu::ApplyStep(const MoveRow& row, const Step& step) {
    const PanelParts& a = Parts(row, step.a);
    const PanelParts& b = Parts(row, step.b);
    // The menu entry has a null container pointer, so it is tested first. A panel with no
    // container or no Tween makes the three container steps do nothing.
    Tween* container = a.container ? ContainerTween(this->*a.container) : nullptr;
    switch (step.op) {
        case Op::Out:
        case Op::In:
            // Panels without animated elements, such as the exit panel, pass through here
            // unchanged.
            if (a.elements) Tween::PlayOn(this->*a.elements, a.id, step.op == Op::In);
            break;
        case Op::OutEveryTween:
            // Goes by tween id alone, so it also reaches tweens carrying that id whose objects are
            // not in the panel's element list.
            Tween::PlayBackwardAll(a.id);
            break;
        case Op::ContainerOut:
            if (container) container->PlayBackward();
            break;
        case Op::ContainerIn:
            if (container) container->PlayForward();
            break;
        case Op::ContainerRestart:
            if (container) container->Restart();
            break;
        case Op::Show:
            EnablingObjects(this->*a.panel, this->*b.panel);
            break;
        case Op::On:
        case Op::Off:
            CanvasGroup_On_Off(this->*a.panel, step.op == Op::On);
            break;
        case Op::Loading:
            SetActive(loadingPanel, step.flag);
            break;
        case Op::Advert:
            RequestAdvert(row, step);
            break;
        case Op::MrecUp:
            if (!Ads()) break;
            // The flag decides only on which side of ShowMREC the banner is hidden; both ways end
            // with the MREC requested and the banner hidden.
            if (step.flag) Ads()->HideBanner();
            Ads()->ShowMREC();
            if (!step.flag) Ads()->HideBanner();
            break;
        case Op::BannerBack:
            if (!Ads()) break;
            Ads()->HideMREC();
            Ads()->ShowBanner();
            break;
        case Op::Preload:
            if (Ads()) Ads()->LoadApplovinInterstitial();
            break;
        case Op::Event:
            // The test is needed because Event takes a std::string, which must not be built from a
            // null pointer.
            if (row.event) Event(row.screen, row.event);
            break;
        case Op::Name:
            if (row.panelName) PANELNAME = row.panelName;
            break;
        case Op::StoreBack:
            StoreBackDelay();
            break;
        case Op::Wait:
        case Op::LoadGame:
            break;  // run by the sequence itself
    }
}

// Leads to AfterAdvert by one of three ways: at once without a manager, after a wait if the
// manager is busy, or from the manager's callback. The second part of the lock depends on getting
// there.
void MainMenu::RequestAdvert(const MoveRow& row, const Step& step) {
    AdsInappManager* ads = Ads();
    if (!ads) {
        // Without a manager the move still has to finish, so the continuation starts as though the
        // advert were over.
        AfterAdvert(row);
        return;
    }
    // A request made while another is under way is dropped with its continuation, which would
    // hold the menu for good: this one waits its turn.
    if (ads->interstitialBusy()) {
        StartSequence(RequestWhenFacadeFree(&row, &step));
        return;
    }
    // The callback may come many frames later, so it holds a handle and tests it before using the
    // menu. The row is captured as a plain pointer, which its static storage allows.
    ads->LoadAndShowInterstitial(
        step.flag, step.number, step.seconds,
        [self = Ref<MainMenu>(this), r = &row] {
            if (self) self->AfterAdvert(*r);
        },
        kAdWait);
}

Sequence MainMenu::RequestWhenFacadeFree(const MoveRow* row, const Step* step) {
    // Also ends when the manager disappears, since waiting for it to become free would then hold
    // the lock forever.
    co_await WaitUntil([] { return !Ads() || !Ads()->interstitialBusy(); });
    // Goes through all the checks again: a missing manager leads to the continuation, and one that
    // has become busy again leads to another wait.
    RequestAdvert(*row, *step);
}

void MainMenu::AfterAdvert(const MoveRow& row) {
    // saveBtnSetting is such a row: its main list does all the animation, so the end of the advert
    // has only its part of the lock to give back.
    if (row.afterAdvert.empty()) {
        ReleasePart();
        return;
    }
    // Runs beside the main list, which may still have steps left, as in Play, where the cover can
    // outlast the advert.
    StartSequence(RunSteps(&row, row.afterAdvert, true));
}

void MainMenu::ReleasePart() {
    // The floor at 0 keeps an extra release from making the counter negative, which would upset
    // the count of the next locking move.
    if (lockedParts_ > 0) --lockedParts_;
}

// Compares PANELNAME with the table and reverses the matching opening. With "MODE SELECTION" it
// plays the mode container and elements forwards, shows the mode panel, hides the store and logs
// the close. A name that is not in the table changes nothing.
void MainMenu::StoreBackDelay() {
    for (const StoreBackRow& r : kStoreBack) {
        if (PANELNAME != r.panelName) continue;
        const PanelParts& to = kPanels[static_cast<size_t>(r.to)];
        if (r.containerIn)
            if (Tween* t = ContainerTween(this->*to.container)) t->PlayForward();
        // The targets in kStoreBack all have an element list, so the pointer is applied without a
        // test; a new target without one would need a test here.
        Tween::PlayOn(this->*to.elements, to.id, true);
        EnablingObjects(this->*to.panel, storepanel);
        Event(r.screen, events::StorePanelClose);
        return;
    }
}

// This handler and those after it, down to SceneLoadAngel, only name their row. Change the row or
// its step list to alter what a button does.
void MainMenu::Play() {
    RunMove("Play");
}
void MainMenu::openExitPanel() {
    RunMove("openExitPanel");
}
void MainMenu::closeExitPanel() {
    RunMove("closeExitPanel");
}
void MainMenu::openSettingPanel() {
    RunMove("openSettingPanel");
}
void MainMenu::saveBtnSetting() {
    RunMove("saveBtnSetting");
}
void MainMenu::openStoreFromMainMenu() {
    RunMove("openStoreFromMainMenu");
}
void MainMenu::openStoreFromMode() {
    RunMove("openStoreFromMode");
}
void MainMenu::openStoreFromLevelSelectionNew() {
    RunMove("openStoreFromLevelSelectionNew");
}
void MainMenu::openStoreFromLevelSelectionPregancyIsTouch() {
    RunMove("openStoreFromLevelSelectionPregancyIsTouch");
}
void MainMenu::openStoreFromLevelSelectionAngelIsArriving() {
    RunMove("openStoreFromLevelSelectionAngelIsArriving");
}
void MainMenu::backFromStorePanel() {
    RunMove("backFromStorePanel");
}
void MainMenu::OpenRateUsPanel() {
    RunMove("OpenRateUsPanel");
}
void MainMenu::CloseRateus() {
    RunMove("CloseRateus");
}
void MainMenu::backFromModeSelection() {
    RunMove("backFromModeSelection");
}
void MainMenu::OpenModePanel() {
    RunMove("OpenModePanel");
}
void MainMenu::newIsComming() {
    RunMove("newIsComming");
}
void MainMenu::GoodNews() {
    RunMove("GoodNews");
}
void MainMenu::AngelIsArriving() {
    RunMove("AngelIsArriving");
}
void MainMenu::backFromLevelPanelNew() {
    RunMove("backFromLevelPanelNew");
}
void MainMenu::backFromLevelPanelPregancyIsTouch() {
    RunMove("backFromLevelPanelPregancyIsTouch");
}
void MainMenu::backFromLevelPanelAngelIsArriving() {
    RunMove("backFromLevelPanelAngelIsArriving");
}
// The carousel stored the chosen level and "ModeName" is set; the level start writes nothing.
void MainMenu::SceneLoadNew() {
    RunMove("SceneLoadNew");
}
void MainMenu::SceneLoadPregancyIsTouch() {
    RunMove("SceneLoadPregancyIsTouch");
}
void MainMenu::SceneLoadAngel() {
    RunMove("SceneLoadAngel");
}

// ---- quitting and links

void MainMenu::exitPanelYesBtn() {
    PlayClickSound();
    // Logged before Quit, as the application may be closing once that call is made.
    Event(events::MainMenu, events::GameExitButton);
    Engine::Get().Quit();
}

void MainMenu::GameQuit() {
    if (TouchGuardBlocks()) return;
    PlayClickSound();
    Engine::Get().Quit();
}

void MainMenu::MoreGame() {
    PlayClickSound();
    // Without the ads manager the button only clicks, and no event is sent.
    if (!Ads()) return;
    Ads()->MoreGames();
    Event(events::MainMenu, events::MoreGameButton);
}

void MainMenu::PrivacyPolicy() {
    PlayClickSound();
    if (!Ads()) return;
    Ads()->PrivacyPolicy();
    Event(events::MainMenu, events::PrivacyPolicyButton);
}

// ---- coins

void MainMenu::ShowCoins() {
    // Reads the stored balance rather than a cached one, so 120 coins appear as "120$" in each
    // text that is set.
    for (const Ref<Text>& text : coins)
        if (text) text->text = std::to_string(Prefs().ReadInt(keys::Coins)) + "$";
}

void MainMenu::COINS(int addcoins) {
    AddCoins(addcoins, CoinCause::Reward);
    ShowCoins();
}

void MainMenu::DeductAmount(int amount) {
    // A balance equal to the amount is enough: 500 coins pay a price of 500 and leave 0. With
    // fewer, nothing is taken and the caller gets no signal.
    if (Prefs().ReadInt(keys::Coins) < amount) return;
    // Widened before the sign changes, because negating the smallest int would overflow.
    AddCoins(-static_cast<int64_t>(amount), CoinCause::Purchase);
    ShowCoins();
}

void MainMenu::Coins50() {
    if (TouchGuardBlocks()) return;
    PlayClickSound();
    // No coins are added at this point; this only asks for the rewarded advert, and Coins500Before
    // does the paying.
    if (Ads()) Ads()->FetchAndCheckRewardedAd("MenuStore50Coins", 0);
    Event(events::StorePanel, events::Coins500);
}

// A watched advert always pays, whatever the fingers do.
void MainMenu::Coins500Before() {
    COINS(kStoreCoins);
    if (PopUpManager::instance) PopUpManager::instance->ShowPopUpForCoins(kStoreCoins);
    Event(events::StorePanel, events::AftarRewarded_Coins500);
}

// ---- modes

void MainMenu::OpenModeEntry(size_t entry) {
    // An index past the end or an empty handle is ignored, so a scene with fewer entries still
    // starts.
    if (entry >= modeonly.size()) return;
    GameObject* g = modeonly[entry].get();
    if (!g) return;
    // Child 2 is hidden to open the entry. More than two children are needed for index 2 to exist.
    if (g->childCount() > 2) g->GetChild(2)->SetActive(false);
    if (auto* button = g->GetComponent<Button>()) button->interactable = true;
}

// Works in two passes: the first turns level progress into open keys, the second opens the entries
// whose key is set. An unlock through an advert writes its key directly, so the second pass covers
// it too. Repeated calls are harmless, as the popup is held back by its own key.
void MainMenu::ModeLocked() {
    for (const ModeUnlock& m : kModeUnlocks) {
        if (Prefs().ReadInt(m.progressKey) <= kAllLevelsUnlocked) continue;
        Prefs().WriteInt(m.openKey, 1);
        // Skips only the popup and its event. The open key was already written above, so the entry
        // is opened in the second pass in any case.
        if (Prefs().ReadInt(m.shownKey) != 0) continue;
        if (PopUpManager::instance) PopUpManager::instance->NewModeUnlock();
        Prefs().WriteInt(m.shownKey, 1);
        Event(events::ModeSelection, m.event);
    }
    for (const ModeUnlock& m : kModeUnlocks)
        if (Prefs().ReadInt(m.openKey) >= 1) OpenModeEntry(m.entry);
}

// Stores the name before starting the move, because the level start later relies on "ModeName"
// being set. A name missing from kCareers is still stored, but starts no move.
void MainMenu::CareerMode(const std::string& name) {
    Prefs().WriteString(keys::ModeName, name);
    const std::string stored = Prefs().ReadString(keys::ModeName);
    for (const Career& c : kCareers) {
        if (stored != c.mode) continue;
        (this->*c.move)();
        Event(events::ModeSelection, c.event);
        return;
    }
}

void MainMenu::ModeSelection(int WatchAdToUnlock) {
    // Accepts only 0 and 1. The size is cast to int so that the comparison stays signed.
    if (WatchAdToUnlock < 0 || WatchAdToUnlock >= static_cast<int>(std::size(kUnlockRewards)))
        return;
    if (Ads()) Ads()->FetchAndCheckRewardedAd(kUnlockRewards[WatchAdToUnlock], 0);
}

void MainMenu::SecondMode() {
    // Written before ModeLocked, which reads it back and opens entry 1. With the first mode's
    // counter at 5 or less, the "new mode" popup is not shown, and only the popup below appears.
    Prefs().WriteInt(keys::MODELOCKED, 1);
    ModeLocked();
    if (PopUpManager::instance) PopUpManager::instance->WatchAdsSecondMode();
    Event(events::ModeSelection, events::AftarRewarded_SecondMode);
}

void MainMenu::ThirdMode() {
    // Opens entry 2 in the same way, through ModeLocked.
    Prefs().WriteInt(keys::MODELOCKEDS, 1);
    ModeLocked();
    if (PopUpManager::instance) PopUpManager::instance->WatchAdsSecondMode();
    Event(events::ModeSelection, events::AftarRewarded_ThirdMode);
}

void MainMenu::SelectMode(int container) {
    PlayClickSound();
    // All marks are cleared before the index is checked, so an index out of range, such as -1,
    // leaves no entry marked.
    for (const Ref<GameObject>& entry : modeonly)
        if (GameObject* g = entry.get(); g && g->childCount() > 1) g->GetChild(1)->SetActive(false);
    if (container < 0 || static_cast<size_t>(container) >= modeonly.size()) return;
    if (GameObject* g = modeonly[static_cast<size_t>(container)].get(); g && g->childCount() > 1)
        g->GetChild(1)->SetActive(true);
}

void MainMenu::AdCalling(const std::string& url) {
    // Logged first, since opening the link may take the player out of the application.
    Event(events::ModeSelection, events::AdLinkMoonvale);
    Engine::Get().OpenURL(url);
}

}  // namespace momsim
