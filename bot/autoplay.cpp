#include "bot/autoplay.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>

#include "app/game_registry.h"
#include "app/scenario_runner.h"
#include "bot/nav_grid.h"
#include "core/prefs_keys.h"
#include "economy/doctor_manager.h"
#include "level/game_manager.h"
#include "level/level_manager.h"
#include "platform/check.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "world/player_movement.h"

namespace momsim::bot {

namespace {

// Objectives are checkpoints; standing this close to one's volume counts as being in it.
constexpr float kArriveMargin = 0.1f;
constexpr float kWaypointReach = 0.25f;
// A tap the screen did not answer is tried again after this long.
constexpr double kRetap = 1.5;
// Walking that gets nowhere for this long is looked at again.
constexpr double kBlockedWalk = 1.5;
constexpr int kMaxReroutes = 6;
// Frames between two looks while nothing needs steering: a third of a second, about as long as
// a player takes to react.
constexpr int kIdleFrames = 10;
// How long a way may stay shut (a door swinging) before the bot calls it walled off.
constexpr double kNoRouteWait = 6;
constexpr double kRouteRetry = 0.5;
// Routes keep this far from walls where they can (an open door leaf stands by its jamb), and
// never less than the second.
constexpr float kSpareRoom = 0.18f;
constexpr float kTightRoom = 0.02f;
// Cells a search that has a fallback may take per cell of the straight distance to the goal.
constexpr int kSearchBudget = 100;
// Standing in a checkpoint that gives nothing: step out and in again after this long.
constexpr double kIdleInCheckpoint = 20;

// The shared buttons of a checkpoint: whichever is offered is the objective's action.
constexpr std::string_view kActionButtons[] = {"PlayPickAnimation", "PlayDropAnimation",
                                               "WorkWithItem", "PlayPickAnimationAndShowPanel"};
// Messages a player closes to go on.
constexpr std::string_view kDismiss[] = {"OkBtn", "Oktrybtn", "ClosePopUpPanel"};

// Half her width on the ground: what the character controller keeps clear of walls.
float HalfWidth(const GameObject& walker) {
    if (auto* c = walker.GetComponent<CharacterController>()) return c->radius;
    return 0.4f;
}

// Where to stand for a checkpoint: inside its smallest live trigger volume (a changing point
// sits inside its checkpoint's), or on the object itself when it has none.
Bounds GoalOf(const GameObject& target, std::vector<const GameObject*>& todo) {
    std::optional<Bounds> best;
    auto area = [](const Bounds& b) { return (b.max.x - b.min.x) * (b.max.z - b.min.z); };
    todo.assign(1, &target);
    while (!todo.empty()) {
        const GameObject* g = todo.back();
        todo.pop_back();
        if (!g->activeInHierarchy()) continue;
        for (const auto& c : g->components())
            if (auto* col = Exactly<Collider>(c); col && col->live() && col->isTrigger)
                if (!best || area(col->bounds()) < area(*best)) best = col->bounds();
        for (const auto& child : g->children())
            if (child) todo.push_back(child.get());
    }
    if (best) return *best;
    const Vector3 at = target.transform.position();
    return {at - Vector3{0.3f, 0, 0.3f}, at + Vector3{0.3f, 0, 0.3f}};
}

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

std::string Round1(double v) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(1) << v;
    return s.str();
}

}  // namespace

class Bot {
public:
    explicit Bot(AutoplayOptions options)
        : options_(std::move(options)), null_(&nullBuffer_), err_(&errBuffer_) {
        // The three grids cover the same floors.
        tight_.ShareScratch(roomy_);
        doorless_.ShareScratch(roomy_);
    }

    bool Start();
    // Runs up to `frames` frames: the bot looks again only when it means to, so one turn runs
    // as many frames as it would let pass anyway.
    bool Turn(int frames);
    AutoplayResult Finish();
    Engine* engine();

private:
    // --- acting
    bool Do(const std::string& line);
    // The same line with its words, as the runner would split them.
    bool Do(const std::string& line, const ScenarioRunner::Words& words);
    bool Done(const std::string& line, const std::optional<ScriptFailure>& failure);
    ScenarioRunner::Words axisWords_;  // the last ones sent, their strings reused
    bool Tap(Button& b);
    bool TapOnce(Button& b);
    void Axis(float h, float v);
    void Hold(std::string_view key, bool held);
    // --- looking
    void Look();
    // The first button bound to the handler (and argument) that can be tapped now.
    Button* Find(std::string_view handler, std::string_view argument = {},
                 bool anyArgument = false) const;
    bool Tappable(const Button& b) const { return runner_->Tappable(b); }
    std::string SeenButtons() const;
    Engine& E() { return runner_->engine(); }
    double Now() { return E().time().realtimeSinceStartup; }
    void ReadTrace();
    // --- deciding, by scene
    void Think();
    void Menu();
    void Game();
    void Store();
    void Completion();
    bool Walk(LevelManager& level);
    bool CanWalk(const GameManager& gm) const;
    // Only the stick, between two looks at the screen; false when a full look is due.
    bool Steer();
    bool Walking() const { return std::fabs(axisH_) + std::fabs(axisV_) > 0; }
    PlayerMovement* Legs(GameObject& player);
    void Stuck(const std::string& why);
    // --- the plan
    struct Target {
        std::string mode;
        int level = -1;
    };
    const std::optional<Target>& NextTarget() const;
    // The record of a level being played (made on first sight); an index, as records are added.
    int Record(const std::string& mode, int level);
    LevelRecord* Current() {
        return current_ < 0 ? nullptr : &result_.levels[static_cast<size_t>(current_)];
    }
    int current_ = -1;
    // The record the game's level was last found to be, and what that was worked out from: the
    // store's revision (the mode and level are read from it) and the levels paid.
    int recordAt_ = -1;
    uint64_t recordRevision_ = UINT64_MAX;
    size_t recordDone_ = 0;
    mutable std::optional<Target> next_;  // worked out again when a level is done
    mutable size_t doneSeen_ = SIZE_MAX;
    void Progress(bool force);

    const AutoplayOptions options_;
    int thinkIn_ = 0;
    // Frames left before the screen is looked at again; until then, walking only steers.
    int lookIn_ = 0;
    Ref<LevelManager> steerLevel_;
    bool startFailed_ = false;
    NullBuffer nullBuffer_;
    std::ostream null_;
    std::stringbuf errBuffer_;
    std::ostream err_;
    std::unique_ptr<ScenarioRunner> runner_;
    std::vector<std::string> modes_;
    AutoplayResult result_;
    std::set<std::pair<std::string, int>> done_;
    // The runner's buttons with a handler that are active now, in its order; whether
    // one can be tapped is asked only of those a decision looks for.
    // Worked out at the first question after a look: some looks ask none (the car's pedal).
    const std::vector<Button*>& Shown() const;
    mutable std::vector<Button*> shown_;
    mutable bool shownFresh_ = false;
    // The runner's buttons by runs under one object: while that object is inactive, so is every
    // button of its run, and the run is passed over whole. Made again once a component was
    // added or some object changed parents, so each button is still under its run's object.
    struct Run {
        Ref<GameObject> over;
        size_t end;  // one past its last button in runButtons_
    };
    mutable std::vector<Ref<Button>> runButtons_;
    mutable std::vector<Run> runs_;
    mutable uint64_t runsAdded_ = UINT64_MAX, runsShapes_ = 0;
    // The car's pedals, asked for only in the game.
    const std::vector<Ref<KeyButton>>& Pedals();
    std::vector<Ref<KeyButton>> pedals_;
    std::string pedalsScene_;
    uint64_t pedalsAt_ = 0;
    std::map<std::string, double> tappedAt_;
    size_t traceRead_ = 0;
    int coins_ = 0;
    uint64_t coinsRevision_ = UINT64_MAX;
    double lastProgress_ = 0;
    std::string stuckWhy_;
    std::string lastScene_;
    std::string heldKey_;
    int lastObjective_ = -1;
    float axisH_ = 0, axisV_ = 0;
    // Walking.
    NavGrid roomy_, tight_, doorless_;  // boxes grown with room to spare, and by her width alone
    const GameManager* gridFor_ = nullptr;
    bool gridDirty_ = true;
    bool tightBuilt_ = false;
    int walkObjective_ = -1;
    const LevelManager* walkLevel_ = nullptr;
    std::vector<Vector3> route_;
    size_t routeAt_ = 0;
    std::vector<const GameObject*> goalTodo_;  // scratch for the objects under a goal
    // Frames the stick may stay as it is: she walks straight on and passes no turning point.
    int walkFrames_ = 1;
    Vector3 lastPos_;
    double lastMoved_ = 0;
    int reroutes_ = 0;
    // Her legs, found again when she changes or a component was added since (one taken off
    // reads empty and is looked for again).
    Ref<GameObject> legsOf_;
    Ref<PlayerMovement> legs_;
    uint64_t legsAt_ = 0;
    double arrivedAt_ = -1;
    double noRouteSince_ = -1;
    double lastRouteTry_ = -1;
    bool steppingOut_ = false;
    // The store.
    std::set<std::string> wrongItems_;
    std::string lastItem_;
    int lastShelf_ = -1;
    bool needCoins_ = false;
    // The completion screen.
    bool spun_ = false;
    // The progress bar.
    std::chrono::steady_clock::time_point wallStart_;
    double lastPrinted_ = -1;
};

bool Bot::Do(const std::string& line) {
    return Done(line, runner_->Line(line));
}

bool Bot::Do(const std::string& line, const ScenarioRunner::Words& words) {
    return Done(line, runner_->Line(line, words));
}

bool Bot::Done(const std::string& line, const std::optional<ScriptFailure>& failure) {
    if (failure) {
        stuckWhy_ = "the command `" + line + "` failed: " + failure->message;
        return false;
    }
    return true;
}

bool Bot::TapOnce(Button& b) {
    const double now = Now();
    std::string label = b.label();
    auto it = tappedAt_.find(label);
    if (it != tappedAt_.end() && now - it->second < kRetap) return false;
    tappedAt_[std::move(label)] = now;
    return Tap(b);
}

bool Bot::Tap(Button& b) {
    // What the press destroys goes when it is over: what is shown is worked out again.
    shownFresh_ = false;
    // By what it does, as a player picks it, from the runner's list of buttons; by where it
    // sits when another button that can be clicked does the same.
    if (Do("tap @" + b.label())) return true;
    stuckWhy_.clear();
    return Do("tap \"" + b.gameObject().path() + "\"");
}

void Bot::Axis(float h, float v) {
    if (std::fabs(h - axisH_) < 1e-3f && std::fabs(v - axisV_) < 1e-3f) return;
    axisH_ = h, axisV_ = v;
    // As "axis %.4g %.4g" prints them.
    char line[48] = "axis ";
    char* at = line + 5;
    at = std::to_chars(at, std::end(line), static_cast<double>(h), std::chars_format::general, 4)
             .ptr;
    char* const second = at + 1;
    *at++ = ' ';
    at = std::to_chars(at, std::end(line), static_cast<double>(v), std::chars_format::general, 4)
             .ptr;
    ScenarioRunner::Words& words = axisWords_;
    words.resize(3);
    words[0] = "axis";
    words[1].assign(line + 5, second - 1);
    words[2].assign(second, at);
    Do(std::string(line, at), words);
}

void Bot::Hold(std::string_view key, bool held) {
    if (held && heldKey_ == key) return;
    if (!heldKey_.empty()) Do("release " + heldKey_);
    heldKey_.clear();
    if (held && Do("hold " + std::string(key))) heldKey_ = key;
}

void Bot::Look() {
    // What shows is worked out again at the first question after a look.
    shownFresh_ = false;
}

const std::vector<Ref<KeyButton>>& Bot::Pedals() {
    // Gathered again once a component was added since (what was gathered holds while none is);
    // the buttons are the runner's list, kept by the same rule.
    if (E().activeSceneName() != pedalsScene_ || E().componentsAdded() != pedalsAt_) {
        pedalsScene_ = E().activeSceneName();
        pedalsAt_ = E().componentsAdded();
        pedals_.clear();
        for (GameObject* g : E().AllObjects())
            for (const auto& c : g->components())
                if (auto* k = Exactly<KeyButton>(c)) pedals_.push_back(k);
    }
    return pedals_;
}

namespace {

bool ShownNow(const Button* b) {
    return b && !b->handler.empty() && b->gameObject().activeInHierarchy();
}

// What a run of buttons is kept under: two levels up from the button, where a panel sits.
GameObject* RunObject(GameObject& g) {
    GameObject* over = &g;
    for (int up = 0; up < 2 && over->parent(); ++up)
        over = over->parent();
    return over;
}

}  // namespace

const std::vector<Button*>& Bot::Shown() const {
    if (shownFresh_) return shown_;
    shownFresh_ = true;
    shown_.clear();
    const uint64_t added = runner_->engine().componentsAdded();
    const uint64_t shapes = ObjectRegistry::Get().shapes();
    if (added != runsAdded_ || shapes != runsShapes_) {
        runsAdded_ = added;
        runsShapes_ = shapes;
        runButtons_ = runner_->Buttons();
        runs_.clear();
        for (size_t i = 0; i < runButtons_.size(); ++i) {
            const Button* b = runButtons_[i].get();
            const Ref<GameObject> over = b ? RunObject(b->gameObject()) : nullptr;
            if (runs_.empty() || runs_.back().over != over) runs_.push_back({over, i});
            runs_.back().end = i + 1;
        }
    }
    size_t i = 0;
    for (const Run& run : runs_) {
        if (const GameObject* over = run.over.get(); over && !over->activeInHierarchy()) {
            i = run.end;
            continue;
        }
        for (; i < run.end; ++i)
            if (Button* b = runButtons_[i].get(); ShownNow(b)) shown_.push_back(b);
    }
#ifndef NDEBUG
    std::vector<Button*> every;
    for (const Ref<Button>& ref : runner_->Buttons())
        if (Button* b = ref.get(); ShownNow(b)) every.push_back(b);
    MOMSIM_CHECK(every == shown_, "the buttons shown by runs differ from those shown one by one");
#endif
    return shown_;
}

Button* Bot::Find(std::string_view handler, std::string_view argument, bool anyArgument) const {
    for (Button* b : Shown())
        if (b->handler == handler && (anyArgument || b->argument == argument) && Tappable(*b))
            return b;
    return nullptr;
}

std::string Bot::SeenButtons() const {
    std::set<std::string> labels;
    for (Button* b : Shown())
        if (Tappable(*b)) labels.insert(b->label());
    std::string s;
    for (const auto& l : labels)
        s += (s.empty() ? "" : ", ") + l;
    return s.empty() ? "no button to press" : "buttons " + s;
}

int Bot::Record(const std::string& mode, int level) {
    for (size_t i = 0; i < result_.levels.size(); ++i) {
        const LevelRecord& r = result_.levels[i];
        if (r.mode == mode && r.level == level && !r.completed) return static_cast<int>(i);
    }
    result_.levels.push_back({mode, level});
    return static_cast<int>(result_.levels.size()) - 1;
}

const std::optional<Bot::Target>& Bot::NextTarget() const {
    if (doneSeen_ == done_.size()) return next_;
    doneSeen_ = done_.size();
    next_.reset();
    for (const std::string& m : modes_)
        for (const ModeInfo& info : Modes())
            if (m == info.name)
                for (int i = 0; i < info.levels; ++i)
                    if (!done_.count({m, i})) return next_ = Target{m, i};
    return next_;
}

// Coins, adverts and completions, from what the game reports as it goes.
void Bot::ReadTrace() {
    const auto& trace = E().trace();
    for (; traceRead_ < trace.size(); ++traceRead_) {
        const TraceEvent& e = trace[traceRead_];
        // Most events are neither: their kinds are told apart by length first.
        using namespace std::string_view_literals;
        if (e.kind == "level-paid"sv) {
            const std::string mode = e.fields.value("mode", "");
            const int level = e.fields.value("level", -1);
            current_ = Record(mode, level);
            Current()->completed = true;
            done_.insert({mode, level});
            lastProgress_ = Now();
            Progress(true);
        } else if (e.kind == "ad"sv && e.fields.value("format", "") == "rewarded" &&
                   e.fields.value("action", "") == "displayed") {
            if (LevelRecord* r = Current()) ++r->adverts;
        }
    }
    // The store moves its revision on with every change: until it does, the coins stand.
    if (E().prefs().revision() == coinsRevision_) return;
    coinsRevision_ = E().prefs().revision();
    const int coins = E().prefs().ReadInt(keys::Coins);
    if (LevelRecord* r = Current(); r && coins != coins_) {
        (coins > coins_ ? r->coinsEarned : r->coinsSpent) += std::abs(coins - coins_);
        lastProgress_ = Now();
    }
    coins_ = coins;
}

void Bot::Stuck(const std::string& why) {
    if (!stuckWhy_.empty()) return;
    std::string where = "in scene \"" + E().activeSceneName() + "\"";
    if (GameManager::instance && GameManager::instance->currentLevel()) {
        LevelManager& level = *GameManager::instance->currentLevel();
        const std::string mode = E().prefs().ReadString(keys::ModeName);
        const char* key = LevelManager::LevelIndexKey(mode);
        const int index = key ? E().prefs().ReadInt(key) : -1;
        const int at = level.currentObjective();
        std::string line;
        if (at >= 0 && at < static_cast<int>(level.levelObjectives.size()))
            line = level.levelObjectives[static_cast<size_t>(at)].ObjectiveText;
        where = mode + " level " + std::to_string(index + 1) + ", objective " +
                std::to_string(at + 1) + " \"" + line + "\"";
    }
    stuckWhy_ = "stuck " + where + ": " + why + "; last seen: " + SeenButtons();
}

void Bot::Progress(bool force) {
    // Plain lines only when forced; the bar at most ten times a second.
    if (!options_.progress || (!force && !options_.progressIsTerminal)) return;
    const double sim = Now();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
    if (!force && wall - lastPrinted_ < 0.1) return;
    lastPrinted_ = wall;
    const int total = result_.chosenLevels;
    const int doneCount = static_cast<int>(done_.size());
    std::string current = "-";
    if (auto t = NextTarget()) current = t->mode + " " + std::to_string(t->level + 1);
    std::ostream& out = *options_.progress;
    if (options_.progressIsTerminal) {
        constexpr int kWidth = 20;
        const int filled = total ? doneCount * kWidth / total : kWidth;
        out << "\r[" << std::string(static_cast<size_t>(filled), '#')
            << std::string(static_cast<size_t>(kWidth - filled), '.') << "] " << doneCount << "/"
            << total << "  " << current << "  sim " << Round1(sim) << " s  wall " << Round1(wall)
            << " s   " << std::flush;
    } else {
        out << "autoplay: " << doneCount << "/" << total << " levels done, next " << current
            << ", sim " << Round1(sim) << " s, wall " << Round1(wall) << " s\n";
    }
}

void Bot::Think() {
    shownFresh_ = false;
    walkFrames_ = 1;
    if (E().activeSceneName() != lastScene_) {
        lastScene_ = E().activeSceneName();
        lookIn_ = 0;
        lastProgress_ = Now();
        gridDirty_ = true;
        spun_ = false;
        wrongItems_.clear();
        needCoins_ = false;
        if (lastScene_ == scene_names::mainMenu || lastScene_ == scene_names::splash) current_ = -1;
    }
    const std::string& scene = lastScene_;
    // On the way to a checkpoint only the stick needs a look, as she nears each turning point;
    // the screen is looked at again after a few frames.
    if (lookIn_ <= 0 || !Steer()) {
        lookIn_ = 0;
        Look();
        if (scene == scene_names::splash) {
            if (auto* c = Find("AftarLoad_Loading")) TapOnce(*c);
        } else if (scene == scene_names::mainMenu) {
            Menu();
        } else if (scene == scene_names::MainGame) {
            Game();
        } else if (scene == scene_names::levelComplete) {
            Completion();
        }
    }
    if (Now() - lastProgress_ > options_.patience)
        Stuck("nothing moved on for " + Round1(options_.patience) + " s");
}

void Bot::Menu() {
    auto target = NextTarget();
    if (!target) return;
    // What the menu costs or pays (a mode opened by an advert) goes to the level it leads to.
    current_ = Record(target->mode, target->level);
    for (const auto& d : kDismiss)
        if (auto* c = Find(d)) {
            TapOnce(*c);
            return;
        }
    if (auto* c = Find("levelSelect", std::to_string(target->level))) {
        // Only the carousel of the chosen mode is open; its entries say which mode by name.
        if (E().prefs().ReadString(keys::ModeName) == target->mode) {
            TapOnce(*c);
            return;
        }
    }
    if (auto* c = Find("CareerMode", target->mode)) {
        TapOnce(*c);
        return;
    }
    // The mode's card is locked: a rewarded advert opens it.
    int which = -1;
    for (size_t i = 0; i < Modes().size(); ++i)
        if (target->mode == Modes()[i].name) which = static_cast<int>(i) - 1;
    if (which >= 0 && Find("ModeSelection", std::to_string(which))) {
        if (!options_.adverts) {
            Stuck("the mode " + target->mode + " is locked and adverts are off");
            return;
        }
        TapOnce(*Find("ModeSelection", std::to_string(which)));
        return;
    }
    if (Find("levelSelect", "", true) && E().prefs().ReadString(keys::ModeName) == target->mode) {
        if (auto* c = Find("ForwardBtn")) TapOnce(*c);
        return;
    }
    for (const char* back : {"backFromLevelPanelNew", "backFromLevelPanelPregancyIsTouch",
                             "backFromLevelPanelAngelIsArriving"})
        if (auto* c = Find(back)) {
            TapOnce(*c);
            return;
        }
    if (auto* c = Find("Play")) TapOnce(*c);
}

void Bot::Completion() {
    Hold("", false);
    Axis(0, 0);
    if (auto* c = Find("onClickSpinNow"); c && !spun_) {
        if (TapOnce(*c)) spun_ = true;
        return;
    }
    for (const char* leave : {"noThanksBtn", "NoThanksBtn"})
        if (auto* c = Find(leave)) {
            TapOnce(*c);
            return;
        }
    auto target = NextTarget();
    if (!target) return;
    if (auto* c = Find("GoToNextLevel")) {
        // Next plays the following level, or the next mode's first; any other choice goes home.
        const std::string mode = E().prefs().ReadString(keys::ModeName);
        const char* key = LevelManager::LevelIndexKey(mode);
        const int index = key ? E().prefs().ReadInt(key) : -1;
        bool natural = target->mode == mode && target->level == index + 1;
        for (size_t i = 0; i + 1 < Modes().size(); ++i)
            if (mode == Modes()[i].name && index + 1 == Modes()[i].levels &&
                target->mode == Modes()[i + 1].name && target->level == 0)
                natural = true;
        if (!natural) {
            if (auto* home = Find("GoToMenu")) TapOnce(*home);
            return;
        }
        TapOnce(*c);
    }
}

void Bot::Store() {
    DoctorManager* store = DoctorManager::instance.get();
    if (!store) return;
    // A message of the store is open: read it.
    if (store->PopUpPanel && store->PopUpPanel->activeInHierarchy()) {
        const std::string message = store->MessageText ? store->MessageText->text : "";
        if (message.find("Wrong item") != std::string::npos && !lastItem_.empty())
            wrongItems_.insert(lastItem_);
        const bool short_ = message.find("enough coins") != std::string::npos;
        // With adverts on, the advert the message offers pays the price; until one is ready
        // the message is closed and the purchase tried again.
        if (short_ && options_.adverts) {
            if (auto* c = Find("GiveCoinsFormWatchAd")) {
                TapOnce(*c);
                return;
            }
        } else if (short_) {
            needCoins_ = true;
        }
        if (auto* c = Find("Sellingitems")) {
            if (Tap(*c)) needCoins_ = false;
            return;
        }
        if (auto* c = Find("PopUpCloseMainGameStore"))
            TapOnce(*c);
        else if (auto* ok = Find("OkayButton"))
            TapOnce(*ok);
        return;
    }
    if (needCoins_) {
        // The coins page: sell what is left to sell (adverts pay through the message above).
        if (auto* c = Find("ShowSellPopup", "", true)) {
            TapOnce(*c);
            return;
        }
        if (auto* c = Find("SelectItems", "0")) {
            // Neither sold anything nor showed the sale since the tap before.
            TapOnce(*c);
            if (tappedAt_.count("SelectItems(0)") && Now() - tappedAt_["SelectItems(0)"] > 0.5)
                Stuck("short of coins with nothing left to sell");
            return;
        }
        Stuck("short of coins and no way to the coins page");
        return;
    }
    // The doctors: the first one that takes the booking, the cheapest.
    for (int d = 0; d < 3; ++d)
        if (auto* c = Find("SelectDoctor", std::to_string(d))) {
            lastItem_ = c->label();
            TapOnce(*c);
            return;
        }
    // The shelf in view: an item not yet tried, not yet bought.
    for (Button* b : Shown()) {
        if (b->handler.rfind("OnBuy", 0) != 0 || !Tappable(*b)) continue;
        std::string label = b->label();
        if (wrongItems_.count(label)) continue;
        lastItem_ = std::move(label);
        TapOnce(*b);
        return;
    }
    // Another shelf, past the ones this visit has emptied.
    for (int page = 1; page < 7; ++page)
        if (auto* c = Find("SelectItems", std::to_string(page)); c && page != lastShelf_) {
            if (TapOnce(*c)) lastShelf_ = page;
            return;
        }
    // Nothing here to buy: the store was only the way to coins.
    if (auto* c = Find("ClosedoctorPanel")) TapOnce(*c);
}

bool Bot::Walk(LevelManager& level) {
    walkFrames_ = 1;
    GameManager& gm = *GameManager::instance;
    GameObject* player = gm.currentPlayer.get();
    const int at = level.currentObjective();
    if (!player || at < 0 || at >= static_cast<int>(level.levelObjectives.size())) return false;
    GameObject* target = level.levelObjectives[static_cast<size_t>(at)].Objective.get();
    if (!target || !target->activeInHierarchy()) return false;
    if (&level != walkLevel_ || at != walkObjective_) {
        walkLevel_ = &level;
        walkObjective_ = at;
        route_.clear();
        reroutes_ = 0;
        arrivedAt_ = -1;
        noRouteSince_ = -1;
        steppingOut_ = false;
        gridDirty_ = true;
    }
    Bounds goal = GoalOf(*target, goalTodo_);
    const Vector3 p = player->transform.position();
    const bool inside = p.x >= goal.min.x - kArriveMargin && p.x <= goal.max.x + kArriveMargin &&
                        p.z >= goal.min.z - kArriveMargin && p.z <= goal.max.z + kArriveMargin;
    const double now = Now();
    if (inside && !steppingOut_) {
        Axis(0, 0);
        route_.clear();
        if (arrivedAt_ < 0) arrivedAt_ = now;
        // Nothing came of standing here: leave the volume and come back, as a player would.
        if (now - arrivedAt_ > kIdleInCheckpoint) steppingOut_ = true, arrivedAt_ = -1;
        return true;
    }
    if (steppingOut_) {
        if (!inside) {
            steppingOut_ = false;
            route_.clear();
            return true;
        }
        // Straight back the way she faces.
        Axis(0, -1);
        return true;
    }
    arrivedAt_ = -1;
    // Waiting for a way to open: look again only now and then.
    if (route_.empty() && noRouteSince_ >= 0 && now - lastRouteTry_ < kRouteRetry) return true;
    if (gridDirty_ || gridFor_ != &gm) {
        const float half = HalfWidth(*player);
        roomy_.Build(E(), player, half + kSpareRoom);
        gridFor_ = &gm;
        gridDirty_ = false;
        tightBuilt_ = false;
    }
    if (route_.empty()) {
        lastRouteTry_ = now;
        // A roomy way that takes a long search is likely shut: the tight grid says.
        route_ = roomy_.Route(p, goal, kSearchBudget);
        if (route_.empty()) {
            if (!tightBuilt_) {
                tight_.Build(E(), player, HalfWidth(*player) + kTightRoom);
                doorless_.Build(E(), player, HalfWidth(*player) + kTightRoom, true);
            }
            tightBuilt_ = true;
            // The doorless grid leaves out every door this one keeps: it has the last word.
            route_ = tight_.Route(p, goal, kSearchBudget);
            // Standing by an open leaf that shuts the way: walking on swings it away.
            if (route_.empty()) route_ = doorless_.Route(p, goal);
        }
        if (!route_.empty()) noRouteSince_ = -1;
        routeAt_ = 0;
        lastPos_ = p;
        lastMoved_ = now;
        if (route_.empty() && (noRouteSince_ < 0 || now - noRouteSince_ < kNoRouteWait)) {
            // An open door leaf may close the way for a moment: wait and look again.
            if (noRouteSince_ < 0) noRouteSince_ = now;
            gridDirty_ = true;
            Axis(0, 0);
            return true;
        }
        if (route_.empty()) {
            std::ostringstream s;
            s << "no way on foot from (" << Round1(p.x) << ", " << Round1(p.z) << ") to "
              << target->path() << " at (" << Round1((goal.min.x + goal.max.x) / 2) << ", "
              << Round1((goal.min.z + goal.max.z) / 2) << ")";
            Axis(0, 0);
            Stuck(s.str());
            return true;
        }
    }
    // Getting nowhere: something stands in the way that the plan did not know.
    if ((p - lastPos_).magnitude() > 0.05f) {
        lastPos_ = p;
        lastMoved_ = now;
    } else if (now - lastMoved_ > kBlockedWalk) {
        if (++reroutes_ > kMaxReroutes) {
            Axis(0, 0);
            Stuck("she walks into something on the way to " + target->path());
            return true;
        }
        gridDirty_ = true;
        route_.clear();
        return true;
    }
    while (routeAt_ + 1 < route_.size()) {
        const Vector3 d = route_[routeAt_] - p;
        if (std::sqrt(d.x * d.x + d.z * d.z) > kWaypointReach) break;
        ++routeAt_;
    }
    Vector3 d = route_[routeAt_] - p;
    d.y = 0;
    const Vector3 toPoint = d;
    if (d.magnitude() < 1e-3f) {
        route_.clear();
        return true;
    }
    d = d.normalized();
    // The stick is read in her own frame: forward is where she faces.
    Vector3 forward = player->transform.forward();
    forward.y = 0;
    forward = forward.magnitude() > 1e-4f ? forward.normalized() : Vector3::forward();
    const Vector3 right = Vector3::Cross(Vector3::up(), forward);
    Axis(Vector3::Dot(d, right), Vector3::Dot(d, forward));
    // She walks straight while the stick stays: look again as she comes within reach of the
    // turning point, never past it.
    const PlayerMovement* legs = Legs(*player);
    const float step = legs ? legs->speed * E().time().deltaTime : 0;
    if (step > 0) {
        const float far = std::sqrt(toPoint.x * toPoint.x + toPoint.z * toPoint.z);
        int frames = static_cast<int>(std::ceil((far - kWaypointReach) / step));
        frames = std::clamp(frames, 1, kIdleFrames);
        while (frames > 1 && static_cast<float>(frames) * step >= far)
            --frames;
        walkFrames_ = frames;
    }
    return true;
}

PlayerMovement* Bot::Legs(GameObject& player) {
    if (!legs_ || legsOf_ != Ref<GameObject>(&player) || legsAt_ != E().componentsAdded()) {
        legsOf_ = &player;
        legsAt_ = E().componentsAdded();
        legs_ = player.GetComponent<PlayerMovement>();
    }
#ifndef NDEBUG
    MOMSIM_CHECK(legs_.get() == player.GetComponent<PlayerMovement>(), "her legs went stale");
#endif
    return legs_.get();
}

void Bot::Game() {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    LevelManager* level = gm->currentLevel().get();
    if (level) {
        // The store moves its revision on with every change: until it does or a level is paid,
        // the record stands.
        if (E().prefs().revision() != recordRevision_ || recordDone_ != done_.size()) {
            const std::string mode = E().prefs().ReadString(keys::ModeName);
            const char* key = LevelManager::LevelIndexKey(mode);
            const int index = key ? E().prefs().ReadInt(key) : -1;
            recordAt_ = Record(mode, index);
            recordRevision_ = E().prefs().revision();
            recordDone_ = done_.size();
        }
        if (const int r = recordAt_; current_ != r) {
            current_ = r;
            Progress(true);
        }
        Current()->objectives = level->requiredObjectives;
        if (level->currentObjective() != lastObjective_) {
            lastObjective_ = level->currentObjective();
            lastProgress_ = Now();
        }
    }
    // The accelerator, while the car's controls show.
    std::string pedal;
    for (const Ref<KeyButton>& k : Pedals()) {
        if (!k || !k->gameObject().activeInHierarchy()) continue;
        bool shown = true;
        for (GameObject* up = &k->gameObject(); up; up = up->parent())
            if (auto* cg = up->GetComponent<CanvasGroup>();
                cg && (!cg->interactable || cg->alpha < 0.5f))
                shown = false;
        if (shown) pedal = k->key;
    }
    if (!pedal.empty()) {
        Axis(0, 0);
        Hold(pedal, true);
        return;
    }
    Hold("", false);
    // Messages first: the briefing, the coins offer at a counter.
    for (const auto& d : kDismiss)
        if (auto* c = Find(d)) {
            Axis(0, 0);
            TapOnce(*c);
            return;
        }
    if (gm->CoinsPopup && gm->CoinsPopup->activeInHierarchy()) {
        Axis(0, 0);
        if (options_.adverts) {
            if (auto* c = Find("WatchAdForRequiredCoins")) TapOnce(*c);
        } else if (auto* c = Find("ShowingForRequiredCoins")) {
            needCoins_ = true;
            TapOnce(*c);
        }
        return;
    }
    if (gm->doctorPanel && gm->doctorPanel->activeInHierarchy()) {
        Axis(0, 0);
        Store();
        return;
    }
    for (Button* b : Shown())
        if (std::find(std::begin(kActionButtons), std::end(kActionButtons), b->handler) !=
                std::end(kActionButtons) &&
            Tappable(*b)) {
            Axis(0, 0);
            TapOnce(*b);
            return;
        }
    if (!level || !CanWalk(*gm) || !Walk(*level)) {
        Axis(0, 0);
        return;
    }
    if (Walking()) {
        lookIn_ = kIdleFrames;
        steerLevel_ = level;
    }
}

bool Bot::CanWalk(const GameManager& gm) const {
    return gm.currentPlayer && gm.currentPlayer->activeInHierarchy() && gm.PLayerJoystick &&
           gm.PLayerJoystick->activeInHierarchy() && gm.playerControls &&
           gm.playerControls->interactable && gm.playerControls->alpha > 0.5f;
}

bool Bot::Steer() {
    GameManager* gm = GameManager::instance.get();
    if (!gm || !CanWalk(*gm)) return false;
    LevelManager* level = gm->currentLevel().get();
    if (!level || Ref<LevelManager>(level) != steerLevel_) return false;
    return Walk(*level) && Walking();
}

bool Bot::Start() {
    wallStart_ = std::chrono::steady_clock::now();
    for (const ModeInfo& m : Modes())
        if (options_.modes.empty() || std::find(options_.modes.begin(), options_.modes.end(),
                                                m.name) != options_.modes.end()) {
            modes_.push_back(m.name);
            result_.chosenLevels += m.levels;
        }
    RunnerOptions ro;
    ConfigureRunner(ro);
    if (options_.registerScenes) ro.registerScenes = options_.registerScenes;
    ro.dataDir = options_.dataDir;
    // A fresh store is thrown away at the end: no need to wait for the disk on every save.
    ro.memoryStore = options_.dataDir.empty();
    ro.remoteServerFile = options_.remoteServerFile;
    ro.quiet = true;
    runner_ = std::make_unique<ScenarioRunner>(ro, null_, err_);
    if (runner_->Open("autoplay") != 0) {
        stuckWhy_ = "cannot start: " + errBuffer_.str();
        while (!stuckWhy_.empty() && stuckWhy_.back() == '\n')
            stuckWhy_.pop_back();
        startFailed_ = true;
        runner_.reset();
        return false;
    }
    Do("seed " + std::to_string(options_.seed));
    // The simulated player watches every advert to the end; with adverts off the bot simply
    // never asks for a rewarded one.
    Do("ads player reward");
    Do(std::string("start ") + scene_names::splash);
    coins_ = E().prefs().ReadInt(keys::Coins);
    Progress(true);
    return stuckWhy_.empty();
}

bool Bot::Turn(int frames) {
    if (!runner_ || !stuckWhy_.empty()) return false;
    ReadTrace();
    if (!NextTarget()) return false;
    if (thinkIn_ <= 0) {
        Think();
        if (!stuckWhy_.empty()) return false;
        // Steering wants a look each time she is to turn; everything else can look a little
        // less often.
        thinkIn_ = Walking() ? walkFrames_ : kIdleFrames;
    }
    struct Line {
        std::string text;
        ScenarioRunner::Words words;
    };
    static const auto kFrames = [] {
        std::array<Line, kIdleFrames> lines;
        for (int n = 1; n <= kIdleFrames; ++n)
            lines[static_cast<size_t>(n - 1)] = {"frames " + std::to_string(n),
                                                 {"frames", std::to_string(n)}};
        return lines;
    }();
    const int n = std::clamp(std::min(thinkIn_, frames), 1, kIdleFrames);
    thinkIn_ -= n;
    lookIn_ -= n;
    const double before = Now();
    const Line& line = kFrames[static_cast<size_t>(n - 1)];
    if (!Do(line.text, line.words)) return false;
    if (LevelRecord* r = Current()) r->simSeconds += Now() - before;
    Progress(false);
    return true;
}

AutoplayResult Bot::Finish() {
    if (runner_) {
        result_.simSeconds = Now();
        result_.wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
        Progress(true);
        if (options_.progress && options_.progressIsTerminal) *options_.progress << "\n";
        runner_->Close(0);
        runner_.reset();
    }
    if (!stuckWhy_.empty()) {
        result_.exitCode = startFailed_ ? kExitStore : kExitFailed;
        result_.stuck = stuckWhy_;
    }
    return result_;
}

Engine* Bot::engine() {
    return runner_ ? &runner_->engine() : nullptr;
}

const std::vector<ModeInfo>& Modes() {
    static const std::vector<ModeInfo> kModes = {
        {modes::NewIsComming, 7}, {modes::GoodNews, 7}, {modes::Angel, 6}};
    return kModes;
}

AutoplayResult Autoplay(const AutoplayOptions& options) {
    Bot bot(options);
    if (bot.Start())
        while (bot.Turn(kIdleFrames)) {
        }
    return bot.Finish();
}

Autoplayer::Autoplayer(const AutoplayOptions& options) : bot_(std::make_unique<Bot>(options)) {
    bot_->Start();
}

Autoplayer::~Autoplayer() = default;

bool Autoplayer::Turn() {
    return bot_->Turn(1);
}

Engine* Autoplayer::engine() {
    return bot_->engine();
}

AutoplayResult Autoplayer::Finish() {
    return bot_->Finish();
}

std::string SummaryTable(const AutoplayResult& r) {
    std::ostringstream s;
    s << std::left << std::setw(14) << "mode" << std::right << std::setw(6) << "level"
      << std::setw(10) << "sim s" << std::setw(8) << "earned" << std::setw(8) << "spent"
      << std::setw(9) << "adverts" << std::setw(12) << "objectives"
      << "  done\n";
    int earned = 0, spent = 0, adverts = 0, objectives = 0;
    for (const LevelRecord& l : r.levels) {
        s << std::left << std::setw(14) << l.mode << std::right << std::setw(6) << l.level + 1
          << std::setw(10) << Round1(l.simSeconds) << std::setw(8) << l.coinsEarned << std::setw(8)
          << l.coinsSpent << std::setw(9) << l.adverts << std::setw(12) << l.objectives << "  "
          << (l.completed ? "yes" : "no") << "\n";
        earned += l.coinsEarned, spent += l.coinsSpent, adverts += l.adverts;
        objectives += l.objectives;
    }
    s << std::left << std::setw(14) << "total" << std::right << std::setw(6) << r.levels.size()
      << std::setw(10) << Round1(r.simSeconds) << std::setw(8) << earned << std::setw(8) << spent
      << std::setw(9) << adverts << std::setw(12) << objectives << "  wall "
      << Round1(r.wallSeconds) << " s\n";
    return s.str();
}

nlohmann::json ToJson(const AutoplayResult& r) {
    nlohmann::json j;
    j["completed"] = r.exitCode == 0;
    j["chosenLevels"] = r.chosenLevels;
    j["simSeconds"] = r.simSeconds;
    j["wallSeconds"] = r.wallSeconds;
    if (!r.stuck.empty()) j["stuck"] = r.stuck;
    j["levels"] = nlohmann::json::array();
    int earned = 0, spent = 0, adverts = 0, objectives = 0;
    for (const LevelRecord& l : r.levels) {
        j["levels"].push_back({{"mode", l.mode},
                               {"level", l.level + 1},
                               {"simSeconds", l.simSeconds},
                               {"coinsEarned", l.coinsEarned},
                               {"coinsSpent", l.coinsSpent},
                               {"adverts", l.adverts},
                               {"objectives", l.objectives},
                               {"completed", l.completed}});
        earned += l.coinsEarned, spent += l.coinsSpent, adverts += l.adverts;
        objectives += l.objectives;
    }
    j["totals"] = {{"coinsEarned", earned},
                   {"coinsSpent", spent},
                   {"adverts", adverts},
                   {"objectives", objectives}};
    return j;
}

}  // namespace momsim::bot
