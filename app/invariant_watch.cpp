/*
 * Keeps its own picture of what a scenario run should look like and calls the runner's Fail when
 * the engine disagrees. ReadTrace moves a cursor over the trace and replays coin changes into an
 * expected balance, which CheckCoins then compares with the store, so the trace has to be read
 * first. Adopt takes the starting values from an engine and installs a hook that copies the store
 * whenever a save is reported. Stopping turns the last copy into an expectation, and the next
 * Booted compares it with what was loaded. CheckProgress runs less often and measures waits in
 * unscaled time, so pausing the game does not stop them.
 */
#include "app/invariant_watch.h"

#include <algorithm>
#include <limits>

#include "core/prefs_keys.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "world/player_movement.h"

namespace momsim {

namespace {

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// The number types are tried by pointer, so what remains has to be a string; std::get throws on
// anything else. Strings come out quoted, which keeps the text "5" apart from the number 5 in a
// failure message.
std::string Show(const PrefsStore::Value& v) {
    if (auto* i = std::get_if<int32_t>(&v)) return std::to_string(*i);
    if (auto* f = std::get_if<float>(&v)) return std::to_string(*f);
    return Quoted(std::get<std::string>(v));
}

// The first key on which two stores differ, told as "KEY: A, not B"; empty when they agree.
std::string FirstDifference(const PrefsStore::Values& want, const PrefsStore::Values& got) {
    // This pass finds missing and changed keys, the second one extra keys. With want {A=1, B=2}
    // and got {A=1, C=3} it returns that B is missing, and C is not reached.
    for (const auto& [key, value] : want) {
        auto it = got.find(key);
        if (it == got.end()) return Quoted(key) + " missing, not " + Show(value);
        // Values compare by type as well as content: an int 1 loaded back as a float 1.0 counts as
        // a difference.
        if (it->second != value)
            return Quoted(key) + " = " + Show(it->second) + ", not " + Show(value);
    }
    for (const auto& [key, value] : got)
        if (!want.count(key)) return Quoted(key) + " = " + Show(value) + ", never saved";
    return {};
}

int64_t StoredCoins(Engine& e) {
    return e.prefs().ReadInt(keys::Coins);
}

// A purchase or charge only takes, the rest only give.
bool Takes(const std::string& cause) {
    return cause == "purchase" || cause == "charge";
}

// A cause added to Takes has to be listed here too, or ReadTrace fails its events as unknown.
bool KnownCause(const std::string& cause) {
    static const char* const kCauses[] = {"purchase", "charge", "payout", "reward", "sale"};
    return std::find(std::begin(kCauses), std::end(kCauses), cause) != std::end(kCauses);
}

}  // namespace

// With an empty list the none_of in ReadTrace is true for any text, so a single error line fails
// the run.
const std::vector<InvariantWatch::Allowed>& InvariantWatch::AllowedErrors() {
    static const std::vector<Allowed> kAllowed = {};
    return kAllowed;
}

// Returns at the first usable thing found. A control without listeners does not count, since
// pressing it would do nothing. A time scale of zero rules out walking but not buttons, so a pause
// menu still passes. The screen text is written only when the answer is false.
bool InvariantWatch::PlayerCanAct(Engine& engine, std::string* screen) {
    for (GameObject* g : engine.AllObjects()) {
        if (!g->activeInHierarchy()) continue;
        for (const auto& c : g->components()) {
            if (auto* b = dynamic_cast<const Button*>(c.get())) {
                if (b->listenerCount() > 0 && b->CanClick()) return true;
            } else if (auto* s = dynamic_cast<const Slider*>(c.get())) {
                if (s->listenerCount() > 0 && s->CanClick()) return true;
            } else if (auto* m = dynamic_cast<const PlayerMovement*>(c.get())) {
                if (m->enabled() && g->tag == "Player" && engine.time().timeScale > 0) return true;
            }
        }
    }
    if (screen) {
        // The active panels at the top of the canvases tell where she is stuck.
        std::string shown;
        for (GameObject* g : engine.AllObjects())
            if (g->activeInHierarchy() && g->parent() && !g->parent()->parent() &&
                g->GetComponent<CanvasGroup>()) {
                // The length is tested before adding, so the text can pass 300 characters by one
                // path.
                if (shown.size() > 300) break;
                shown += (shown.empty() ? "" : ", ") + g->path();
            }
        *screen = "scene " + Quoted(engine.activeSceneName()) +
                  (shown.empty() ? "" : " showing " + shown);
    }
    return false;
}

InvariantWatch::InvariantWatch(ScenarioRunner& runner) {
    if (runner.running()) Adopt(runner.engine());
}

// The hook captures this object, so it must be gone from the store before the object is. The
// engine may have ended earlier, hence the test.
InvariantWatch::~InvariantWatch() {
    if (Engine::Exists()) Engine::Get().prefs().SetSavedHook({});
}

// Events already in the trace are skipped, because the balance read here includes their effect.
void InvariantWatch::Adopt(Engine& e) {
    seen_ = e.trace().size();
    coins_ = StoredCoins(e);
    resyncCoins_ = false;
    // A store that has not changed since it was loaded holds what the disk holds.
    if (!e.prefs().dirty())
        saved_ = e.prefs().values();
    else
        saved_.reset();
    e.prefs().SetSavedHook([this](const PrefsStore::Values& saved) { saved_ = saved; });
    canActAt_ = e.time().unscaledTime;
    lastLook_ = e.time().frameCount;
    loads_.clear();
}

void InvariantWatch::Booted(ScenarioRunner& runner) {
    Engine& e = runner.engine();
    if (expectLoaded_) {
        // The text is built before the expectation is dropped, so one saved copy is tested against
        // one boot. Without an expectation, as on the first boot, nothing is compared.
        const std::string diff = FirstDifference(*expectLoaded_, e.prefs().values());
        expectLoaded_.reset();
        if (!diff.empty())
            runner.Fail("the store to load every value saved before the run ended", diff);
    }
    Adopt(e);
}

void InvariantWatch::Stopping(ScenarioRunner& runner, bool orderly) {
    // Only looks: the engine is on its way out whatever happens here.
    (void)runner;
    (void)orderly;
    // When the disk's content is not known this copies an empty optional, and the next Booted
    // skips its comparison.
    expectLoaded_ = saved_;
}

void InvariantWatch::AfterFrame(ScenarioRunner& runner) {
    ReadTrace(runner);
    CheckCoins(runner);
    // The look over the whole scene is costly; twice a second is soon enough for 30 s.
    Engine& e = runner.engine();
    // After a look at frame 100 the next comes at frame 115, as CheckProgress itself moves
    // lastLook_.
    if (e.time().frameCount - lastLook_ >= 15) CheckProgress(runner);
}

void InvariantWatch::AfterLine(ScenarioRunner& runner) {
    // The line may have ended the engine, leaving nothing to read.
    if (!runner.running()) return;
    ReadTrace(runner);
    CheckCoins(runner);
    // This comes after the check: the set-pref event has switched the comparison off, and here the
    // script's value becomes the new baseline.
    if (resyncCoins_) {
        coins_ = StoredCoins(runner.engine());
        resyncCoins_ = false;
    }
}

void InvariantWatch::ReadTrace(ScenarioRunner& runner) {
    Engine& e = runner.engine();
    const auto& trace = e.trace();
    for (; seen_ < trace.size(); ++seen_) {
        const TraceEvent& ev = trace[seen_];
        const TraceFields& f = ev.fields;  // read only for the kinds looked at
        if (ev.kind == "log") {
            if (f.value("level", "") != "error") continue;
            const std::string text = f.value("text", "");
            const auto& allowed = AllowedErrors();
            if (std::none_of(allowed.begin(), allowed.end(),
                             [&](const Allowed& a) { return text.rfind(a.prefix, 0) == 0; }))
                runner.Fail("no unexpected error in the log", Quoted(text));
        } else if (ev.kind == "coins") {
            const std::string cause = f.value("cause", "");
            const int64_t amount = f.value("amount", int64_t{0});
            const int64_t balance = f.value("balance", int64_t{0});
            // The sum is made in 64 bits and then held to the int32 range: 2147483000 plus 1000 is
            // expected to give 2147483647, not a wrapped negative.
            const int64_t want =
                std::clamp<int64_t>(coins_ + amount, std::numeric_limits<int32_t>::min(),
                                    std::numeric_limits<int32_t>::max());
            if (!KnownCause(cause)) runner.Fail("a known cause of a coin change", Quoted(cause));
            // A purchase of -50 passes, a purchase of 50 or a payout of -50 fails, and zero fits
            // either kind.
            if (amount != 0 && Takes(cause) != (amount < 0))
                runner.Fail("a " + cause + " to " + (Takes(cause) ? "take" : "give") + " coins",
                            std::to_string(amount));
            if (balance != want)
                runner.Fail("a balance of " + std::to_string(want) + " after a " + cause + " of " +
                                std::to_string(amount) + " from " + std::to_string(coins_),
                            std::to_string(balance));
            // Only a charge is taken whatever the balance; a purchase is refused instead.
            if (balance < 0 && amount < 0 && cause != "charge")
                runner.Fail("no " + cause + " taking the wallet below zero",
                            std::to_string(coins_) + " - " + std::to_string(-amount));
            // The traced balance becomes the baseline, so CheckCoins tests the store against the
            // latest event.
            coins_ = balance;
        } else if (ev.kind == "command") {
            const std::string text = f.value("text", "");
            std::string error;
            auto words = ScenarioRunner::Tokenize(text, error);
            if (words.size() >= 3 && words[0] == "set-pref" && words[2] == keys::Coins)
                resyncCoins_ = true;
        } else if (ev.kind == "scene-load-async") {
            loads_.emplace_back(f.value("scene", ""), e.time().unscaledTime);
        } else if (ev.kind == "scene") {
            const std::string scene = f.value("scene", "");
            // Only the first match goes, so a scene asked for twice has to arrive twice. A scene
            // nobody waited for matches nothing.
            auto it = std::find_if(loads_.begin(), loads_.end(),
                                   [&](const auto& l) { return l.first == scene; });
            if (it != loads_.end()) loads_.erase(it);
        }
    }
}

void InvariantWatch::CheckCoins(ScenarioRunner& runner) {
    if (resyncCoins_) return;
    const int64_t stored = StoredCoins(runner.engine());
    if (stored != coins_)
        runner.Fail("\"Coins\" to change only through the game's coin paths (" +
                        std::to_string(coins_) + ")",
                    std::to_string(stored));
}

void InvariantWatch::CheckProgress(ScenarioRunner& runner) {
    Engine& e = runner.engine();
    lastLook_ = e.time().frameCount;
    const double now = e.time().unscaledTime;
    for (const auto& [scene, asked] : loads_)
        if (now - asked > kLoadSeconds)
            runner.Fail(
                "the scene " + Quoted(scene) + " asked for to load",
                "still waiting after " + std::to_string(static_cast<int>(now - asked)) + " s");
    // After a quit request she needs nothing more to do, so the dead-end clock restarts.
    if (e.app().quitRequested) {
        canActAt_ = now;
        return;
    }
    std::string screen;
    if (PlayerCanAct(e, &screen)) {
        canActAt_ = now;
        return;
    }
    // canActAt_ moves only when a look succeeds, so this is the time since the last good look.
    if (now - canActAt_ > kDeadEndSeconds)
        runner.Fail(
            "something the player can do within 30 s",
            "nothing for " + std::to_string(static_cast<int>(now - canActAt_)) + " s in " + screen);
}

}  // namespace momsim
