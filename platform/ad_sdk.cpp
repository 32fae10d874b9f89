/*
 * Simulates an advert network: the game's calls are traced and kept as state per format, and the
 * answers follow the settings in `net`. A load waits on a timer in the engine's service queue, and
 * its outcome is then posted to that queue, where it is traced and handed to the format's events.
 * One full-screen advert at a time is held in `screen`, from ShowFullScreen until End, which a
 * timer or a player call triggers. The setters change what the network will do, not what is
 * already queued.
 */
#include "platform/ad_sdk.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"

namespace momsim {

// Indexed by the enum's value, so the order here must match AdFormat. ParseAdFormat compares
// against these same words, so a change alters both the trace and what can be parsed.
const char* AdFormatName(AdFormat format) {
    static constexpr const char* kNames[] = {"banner", "mrec", "interstitial", "rewarded",
                                             "appopen"};
    return kNames[static_cast<int>(format)];
}

// These labels go into the AdInfo handed to the game, while the trace uses the names from
// AdFormatName. The order must match AdFormat here too.
const char* AdFormatLabel(AdFormat format) {
    static constexpr const char* kLabels[] = {"BANNER", "MREC", "INTER", "REWARDED", "APPOPEN"};
    return kLabels[static_cast<int>(format)];
}

// Matches the whole word and its case, so "Banner" is refused. `out` keeps its old value when
// nothing matches, so the result must be checked first.
bool ParseAdFormat(const std::string& word, AdFormat& out) {
    for (int i = 0; i < kAdFormats; ++i)
        if (word == AdFormatName(static_cast<AdFormat>(i))) {
            out = static_cast<AdFormat>(i);
            return true;
        }
    return false;
}

const char* AdViewPositionName(AdViewPosition position) {
    static constexpr const char* kNames[] = {"top_left",    "top_center",    "top_right",
                                             "centered",    "center_left",   "center_right",
                                             "bottom_left", "bottom_center", "bottom_right"};
    return kNames[static_cast<int>(position)];
}

namespace {

// Put in place one by one: a JSON built from nested braces copies every value once more. Record,
// traced for every call, goes further and builds its values in place.
struct FormatState {
    bool created = false;  // banner and MREC
    std::string adUnitId;
    bool loading = false;
    // Set by a filled load and cleared by a failed one; showing a full-screen advert clears it as
    // well.
    bool loaded = false;
    bool visible = false;  // banner and MREC: shown, whether or not loaded yet
    AdViewPosition position = AdViewPosition::BottomCenter;  // banner and MREC
    // Keeps a banner or MREC that is hidden and shown again from paying twice for the same load.
    bool impressionPaid = false;
};

}  // namespace

// Holds the state behind the public calls. Formats share one set of helpers, with IsFullScreen
// separating the views that must be created from the adverts that take over the screen.
struct AdSdk::Impl {
    explicit Impl(Engine& e) : engine(e) {}
    Engine& engine;
    std::array<AdFormatEvents, kAdFormats> events;
    std::array<FormatState, kAdFormats> formats;
    AdSdk::Network net;  // what the network does with requests
    bool startAsked = false;
    bool started = false;

    struct OnScreen {
        AdFormat format;
        std::string adUnitId;
        double endsAt;  // negative: waits for the player
        // Records whether this advert paused the game, so that End undoes only a pause it caused.
        bool pausedGame;
        uint64_t serial;
    };
    // One slot for all the full-screen formats: an interstitial on screen blocks a rewarded advert
    // too.
    std::optional<OnScreen> screen;
    uint64_t showSerial = 0;

    FormatState& state(AdFormat f) { return formats[static_cast<size_t>(f)]; }
    AdSdk::Network::Format& setting(AdFormat f) { return net.formats[static_cast<size_t>(f)]; }
    AdFormatEvents& on(AdFormat f) { return events[static_cast<size_t>(f)]; }
    double now() const { return engine.time().realtimeSinceStartup; }

    // Reads the network name and revenue as they are now. Callers capture the result, so a later
    // setter does not change an event already posted.
    AdInfo Info(AdFormat f, const std::string& id) const {
        return {id, AdFormatLabel(f), net.networkName, net.revenue};
    }

    // A call the game made, traced at once.
    void Record(AdFormat f, const char* action, const std::string& id,
                nlohmann::json extra = nlohmann::json::object()) {
        // Most calls bring nothing extra; theirs fit the plain fields, built only if read.
        if (extra.empty()) {
            TraceFields fields = TraceFields::Plain();
            fields.Text("format", AdFormatName(f)).Text("action", action).Text("by", "sdk");
            if (!id.empty()) fields.Text("adUnitId", id);
            engine.EmitPlain("ad", std::move(fields));
            return;
        }
        nlohmann::json fields = {{"format", AdFormatName(f)}, {"action", action}, {"by", "sdk"}};
        if (!id.empty()) fields["adUnitId"] = id;
        // Added last, so an extra with the same key as a base field replaces it.
        for (auto& [k, v] : extra.items())
            fields[k] = std::move(v);
        engine.Emit("ad", std::move(fields));
    }

    // An answer of the network: traced and handed to the game at the next service point.
    void Post(AdFormat f, const char* action, const std::string& id, nlohmann::json extra,
              std::function<void()> call) {
        // The id and the extras are captured by value because the caller's may be gone when the
        // queue runs. `action` stays a bare pointer, so pass a string literal. The trace is
        // written before the handler runs, so anything the handler traces comes after its cause.
        engine.serviceQueue().Deliver(
            [this, f, action, id, extra = std::move(extra), call = std::move(call)]() mutable {
                Record(f, action, id, std::move(extra));
                call();
            });
    }

    void PostError(AdFormat f, const std::string& id, int code, const std::string& message,
                   bool display) {
        // `display` picks the event: a failed show reports the advert's info with the error, a
        // failed load the error alone.
        AdError error{code, message};
        if (display) {
            AdInfo info = Info(f, id);
            Post(f, "display-failed", id, {{"code", code}},
                 [this, f, id, error, info] { on(f).displayFailed.Invoke(id, error, info); });
        } else {
            Post(f, "load-failed", id, {{"code", code}},
                 [this, f, id, error] { on(f).loadFailed.Invoke(id, error); });
        }
    }

    void PayImpression(AdFormat f, const std::string& id) {
        AdInfo info = Info(f, id);
        Post(f, "revenue", id, {{"value", info.revenue}, {"network", info.networkName}},
             [this, f, id, info] { on(f).revenuePaid.Invoke(id, info); });
    }

    // A banner or MREC that is loaded and visible pays once per load.
    void MaybeImpression(AdFormat f) {
        // Called from both the load timer and ShowView, so the order does not matter: whichever
        // makes the view both loaded and visible triggers the payment.
        FormatState& s = state(f);
        if (s.loaded && s.visible && !s.impressionPaid) {
            s.impressionPaid = true;
            PayImpression(f, s.adUnitId);
        }
    }

    void Load(AdFormat f, const std::string& id) {
        FormatState& s = state(f);
        // Banners and MRECs need their Create call first; full-screen formats have no such step.
        if (!IsFullScreen(f) && !s.created) {
            Record(f, "load", id, {{"result", "not-created"}});
            return;
        }
        if (s.loading) {
            // The network answers the request it has; a second one adds nothing.
            Record(f, "load", id, {{"result", "busy"}});
            return;
        }
        Record(f, "load", id);
        s.loading = true;
        s.adUnitId = id;
        const AdSdk::Network::Format& network = setting(f);
        // `loading` stays true here, so later loads of this format are answered "busy", even if a
        // latency is set afterwards.
        if (!network.latency) return;  // never answers
        // The outcome is the network's as it stood when asked.
        const bool fill = network.fill;
        const int code = network.errorCode;
        engine.serviceQueue().AddTimer(now() + *network.latency, [this, f, id, fill, code] {
            FormatState& st = state(f);
            // Cleared before the outcome is posted, so a handler can ask for the next load
            // straight away.
            st.loading = false;
            if (!fill) {
                // A failed refresh also drops an advert that an earlier load had brought in.
                st.loaded = false;
                PostError(f, id, code, code == kAdErrorNoFill ? "No Fill" : "Load failed", false);
                return;
            }
            st.loaded = true;
            // Each fill counts as a new advert, so a view that stays visible through a refresh
            // pays again.
            st.impressionPaid = false;
            AdInfo info = Info(f, id);
            Post(f, "loaded", id, {}, [this, f, id, info] { on(f).loaded.Invoke(id, info); });
            MaybeImpression(f);
        });
    }

    void ShowView(AdFormat f, const std::string& id, bool show) {
        FormatState& s = state(f);
        Record(f, show ? "show" : "hide", id);
        // The call is traced even when it has no effect; a view not yet created does not remember
        // that it was asked to show.
        if (!s.created) return;
        s.visible = show;
        if (show) MaybeImpression(f);
    }

    void ShowFullScreen(AdFormat f, const std::string& id) {
        FormatState& s = state(f);
        Record(f, "show", id);
        // Tested before `loaded` is touched, so an advert refused because another is showing can
        // still be shown later without a new load.
        if (screen) {
            PostError(f, id, kAdErrorDisplayFailed, "Another advert is on screen", true);
            return;
        }
        if (!s.loaded) {
            PostError(f, id, kAdErrorNotReady, "No advert is ready", true);
            return;
        }
        s.loaded = false;  // an advert is shown once
        const AdPlayer player = net.player;
        // The load is already spent by now, so an advert that fails to display has to be loaded
        // again.
        if (player == AdPlayer::Fail) {
            PostError(f, id, kAdErrorDisplayFailed, "The advert failed to display", true);
            return;
        }
        const uint64_t serial = ++showSerial;
        // Stays negative for a player setting not matched below, and the advert then waits for
        // PlayerClose or PlayerFinish. With `showSeconds` at 30, Reward ends it after 30 seconds
        // and Close after 15.
        double endsAt = -1;
        if (player == AdPlayer::Reward) endsAt = now() + net.showSeconds;
        if (player == AdPlayer::Close) endsAt = now() + net.showSeconds / 2;
        // A game that is already paused is not paused again, and End will then leave it paused.
        const bool pause =
            engine.app().platform == RuntimePlatform::Android && !engine.app().paused;
        // Filled in before the pause, so code that runs during it already finds the advert on
        // screen.
        screen = OnScreen{f, id, endsAt, pause, serial};
        // On Android the advert is an activity of its own: the game goes to the background.
        if (pause) engine.Pause();
        AdInfo info = Info(f, id);
        Post(f, "displayed", id, {}, [this, f, id, info] { on(f).displayed.Invoke(id, info); });
        // No flag is needed here, unlike for the views: each display uses up its load, so it can
        // pay only once.
        PayImpression(f, id);
        if (endsAt >= 0) {
            const bool watched = player == AdPlayer::Reward;
            // The player may end the advert before this timer fires, and another may be showing by
            // then. If advert 1 was closed early and advert 2 is up, the serials 1 and 2 differ
            // and the old timer does nothing.
            engine.serviceQueue().AddTimer(endsAt, [this, serial, watched] {
                if (screen && screen->serial == serial) End(watched);
            });
        }
    }

    // Needs `screen` to be set; the timer and both player calls check that first. `watched`
    // matters only to the rewarded format.
    void End(bool watched) {
        OnScreen ended = *screen;
        // Emptied before the game resumes, so code that runs on resuming no longer finds this
        // advert on screen. The copy above keeps what the rest of the method needs.
        screen.reset();
        const AdFormat f = ended.format;
        const std::string id = ended.adUnitId;
        // The game comes back first; what the advert reports follows.
        if (ended.pausedGame && engine.app().paused) engine.Resume();
        AdInfo info = Info(f, id);
        auto hidden = [&] {
            Post(f, "hidden", id, {}, [this, f, id, info] { on(f).hidden.Invoke(id, info); });
        };
        auto reward = [&] {
            AdReward r{"reward", 1};
            // With `duplicateReward` set, one watched advert posts two reward events, each with an
            // amount of 1.
            const int times = net.duplicateReward ? 2 : 1;
            for (int i = 0; i < times; ++i)
                Post(f, "reward", id, {},
                     [this, f, id, r, info] { on(f).rewardReceived.Invoke(id, r, info); });
        };
        const bool rewards = watched && f == AdFormat::Rewarded;
        // The setting decides which is posted first, the reward or the close, so a handler cannot
        // take either order for granted.
        if (rewards && net.rewardBeforeClose) reward();
        hidden();
        if (rewards && !net.rewardBeforeClose) reward();
    }
};

AdSdk::AdSdk(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}
AdSdk::~AdSdk() = default;

void AdSdk::InitializeSdk() {
    Impl& m = *impl_;
    nlohmann::json fields = {{"format", "sdk"}, {"action", "start"}, {"by", "sdk"}};
    // Only the first call starts anything; a repeat is traced as "again" and raises no second
    // event.
    if (m.startAsked) {
        fields["result"] = "again";
        m.engine.Emit("ad", fields);
        return;
    }
    m.engine.Emit("ad", fields);
    m.startAsked = true;
    // `startAsked` is already set, so changing the mode later and calling again still does not
    // start the SDK.
    if (m.net.start == AdSdkStart::Never) return;
    // Modes other than Latency wait zero seconds but still go through the timer and the queue, so
    // the game is told by the same path.
    const double latency = m.net.start == AdSdkStart::Latency ? m.net.startLatency : 0;
    m.engine.serviceQueue().AddTimer(m.now() + latency, [this] {
        // Set when the timer fires, while the event waits for delivery, so IsInitialized can be
        // true before `sdkInitialized` has been invoked.
        impl_->started = true;
        impl_->engine.serviceQueue().Deliver([this] {
            impl_->engine.Emit("ad", {{"format", "sdk"}, {"action", "started"}, {"by", "sdk"}});
            sdkInitialized.Invoke();
        });
    });
}

bool AdSdk::IsInitialized() const {
    return impl_->started;
}

void AdSdk::CreateBanner(const std::string& adUnitId, AdViewPosition position) {
    FormatState& s = impl_->state(AdFormat::Banner);
    impl_->Record(AdFormat::Banner, "create", adUnitId,
                  {{"position", AdViewPositionName(position)}});
    // Creating again replaces the id and position but keeps the loaded and visible flags.
    s.created = true;
    s.adUnitId = adUnitId;
    s.position = position;
}

void AdSdk::SetBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                                    const std::string& value) {
    // Traced only; the key and value change no state here, and neither does the background colour
    // below.
    impl_->Record(AdFormat::Banner, "extra", adUnitId, {{"key", key}, {"value", value}});
}

void AdSdk::SetBannerBackgroundColor(const std::string& adUnitId, AdColor color) {
    impl_->Record(AdFormat::Banner, "colour", adUnitId,
                  {{"colour", {color.r, color.g, color.b, color.a}}});
}

void AdSdk::UpdateBannerPosition(const std::string& adUnitId, AdViewPosition position) {
    impl_->Record(AdFormat::Banner, "position", adUnitId,
                  {{"position", AdViewPositionName(position)}});
    // Accepted before the banner exists, though CreateBanner then overwrites it.
    impl_->state(AdFormat::Banner).position = position;
}

void AdSdk::LoadBanner(const std::string& adUnitId) {
    impl_->Load(AdFormat::Banner, adUnitId);
}

void AdSdk::ShowBanner(const std::string& adUnitId) {
    impl_->ShowView(AdFormat::Banner, adUnitId, true);
}

void AdSdk::HideBanner(const std::string& adUnitId) {
    impl_->ShowView(AdFormat::Banner, adUnitId, false);
}

float AdSdk::GetAdaptiveBannerHeight(float widthDp) const {
    const float density = GetScreenDensity();
    // Zero or less asks for the full screen width in density-independent units: 1080 pixels at 480
    // dpi is density 3, so 360.
    if (widthDp <= 0) widthDp = static_cast<float>(impl_->engine.app().screenWidth) / density;
    // The network's rule: in proportion to a 320 x 50 banner, between 50 and 90 units high.
    return std::clamp(std::round(widthDp * 50.0f / 320.0f), 50.0f, 90.0f);
}

float AdSdk::GetScreenDensity() const {
    const float dpi = impl_->engine.app().dpi;
    // 160 dpi counts as density 1. An unknown dpi of zero or less gives 1 as well, which keeps the
    // banner height from dividing by zero.
    return dpi > 0 ? dpi / 160.0f : 1.0f;
}

void AdSdk::CreateMRec(const std::string& adUnitId, AdViewPosition position) {
    FormatState& s = impl_->state(AdFormat::Mrec);
    impl_->Record(AdFormat::Mrec, "create", adUnitId, {{"position", AdViewPositionName(position)}});
    // MRECs have their own entry in `formats`, so a banner and an MREC can be created, loaded and
    // visible side by side.
    s.created = true;
    s.adUnitId = adUnitId;
    s.position = position;
}

void AdSdk::UpdateMRecPosition(const std::string& adUnitId, AdViewPosition position) {
    impl_->Record(AdFormat::Mrec, "position", adUnitId,
                  {{"position", AdViewPositionName(position)}});
    impl_->state(AdFormat::Mrec).position = position;
}

void AdSdk::LoadMRec(const std::string& adUnitId) {
    impl_->Load(AdFormat::Mrec, adUnitId);
}

void AdSdk::ShowMRec(const std::string& adUnitId) {
    impl_->ShowView(AdFormat::Mrec, adUnitId, true);
}

void AdSdk::HideMRec(const std::string& adUnitId) {
    impl_->ShowView(AdFormat::Mrec, adUnitId, false);
}

void AdSdk::LoadInterstitial(const std::string& adUnitId) {
    impl_->Load(AdFormat::Interstitial, adUnitId);
}

bool AdSdk::IsInterstitialReady(const std::string&) const {
    // State is kept per format rather than per unit id, so the id is not looked at; the same holds
    // for the other ready checks.
    return impl_->state(AdFormat::Interstitial).loaded;
}

void AdSdk::ShowInterstitial(const std::string& adUnitId) {
    impl_->ShowFullScreen(AdFormat::Interstitial, adUnitId);
}

void AdSdk::LoadAppOpenAd(const std::string& adUnitId) {
    impl_->Load(AdFormat::AppOpen, adUnitId);
}

bool AdSdk::IsAppOpenAdReady(const std::string&) const {
    return impl_->state(AdFormat::AppOpen).loaded;
}

void AdSdk::ShowAppOpenAd(const std::string& adUnitId) {
    impl_->ShowFullScreen(AdFormat::AppOpen, adUnitId);
}

void AdSdk::LoadRewardedAd(const std::string& adUnitId) {
    impl_->Load(AdFormat::Rewarded, adUnitId);
}

bool AdSdk::IsRewardedAdReady(const std::string&) const {
    return impl_->state(AdFormat::Rewarded).loaded;
}

void AdSdk::ShowRewardedAd(const std::string& adUnitId) {
    impl_->ShowFullScreen(AdFormat::Rewarded, adUnitId);
}

AdFormatEvents& AdSdk::events(AdFormat format) {
    return impl_->on(format);
}

void AdSdk::SetFill(AdFormat format, bool fill) {
    // Also puts the error code back to no-fill, undoing an earlier SetError, while the latency is
    // carried over.
    impl_->setting(format) = {fill, kAdErrorNoFill, impl_->setting(format).latency};
}

void AdSdk::SetError(AdFormat format, int code) {
    // Turns filling off as well, since the code is used only when a load does not fill. SetFill
    // with true brings adverts back.
    impl_->setting(format) = {false, code, impl_->setting(format).latency};
}

void AdSdk::SetLatency(AdFormat format, std::optional<double> seconds) {
    // No value leaves later loads unanswered. A load already under way keeps the timer it was
    // given.
    impl_->setting(format).latency = seconds;
}

void AdSdk::SetPlayer(AdPlayer player) {
    // Read when a show begins, so an advert already on screen keeps its planned end.
    impl_->net.player = player;
}

void AdSdk::SetNetworkName(const std::string& name) {
    impl_->net.networkName = name;
}

void AdSdk::SetRevenue(double value) {
    impl_->net.revenue = value;
}

void AdSdk::SetSdkStart(AdSdkStart mode, double latencySeconds) {
    impl_->net.start = mode;
    impl_->net.startLatency = latencySeconds;
}

void AdSdk::SetRewardBeforeClose(bool before) {
    // Read when an advert ends, so it can still be changed while one is showing; the same goes for
    // SetDuplicateReward.
    impl_->net.rewardBeforeClose = before;
}

void AdSdk::SetDuplicateReward(bool on) {
    impl_->net.duplicateReward = on;
}

void AdSdk::SetShowSeconds(double seconds) {
    impl_->net.showSeconds = seconds;
}

const AdSdk::Network& AdSdk::network() const {
    return impl_->net;
}

void AdSdk::SetNetwork(const Network& network) {
    // Replaces the settings alone: loaded adverts, queued answers and an advert on screen stay as
    // they are.
    impl_->net = network;
}

bool AdSdk::PlayerClose() {
    // With nothing on screen there is nothing to end, and the caller learns it from the false
    // result. Otherwise the advert ends at once, ahead of its timer, and without a reward.
    if (!impl_->screen) return false;
    impl_->End(false);
    return true;
}

bool AdSdk::PlayerFinish() {
    if (!impl_->screen) return false;
    // Counts as watched to the end, so a rewarded advert pays however little of its time has
    // passed.
    impl_->End(true);
    return true;
}

bool AdSdk::PlayerClick(AdFormat format) {
    Impl& m = *impl_;
    std::string id;
    if (IsFullScreen(format)) {
        // The advert on screen must be of the format asked for: a click on an interstitial is
        // refused while a rewarded advert is showing.
        if (!m.screen || m.screen->format != format) return false;
        id = m.screen->adUnitId;
    } else {
        if (!IsOnScreen(format)) return false;
        id = m.state(format).adUnitId;
    }
    AdInfo info = m.Info(format, id);
    // Only reports the click; the advert stays on screen until something else ends it.
    m.Post(format, "clicked", id, {{"network", info.networkName}},
           [this, format, id, info] { impl_->on(format).clicked.Invoke(id, info); });
    return true;
}

std::optional<AdSdk::Showing> AdSdk::showing() const {
    const Impl& m = *impl_;
    if (!m.screen) return std::nullopt;
    // -1 stands for an advert that waits for the player. Otherwise this is the time left, held at
    // 0 because the clock may pass the end before the timer is served: an end at 30 read at 30.2
    // gives 0, not -0.2.
    const double left = m.screen->endsAt < 0 ? -1 : std::max(0.0, m.screen->endsAt - m.now());
    return Showing{m.screen->format, m.screen->adUnitId, left};
}

bool AdSdk::IsOnScreen(AdFormat format) const {
    if (IsFullScreen(format)) return impl_->screen && impl_->screen->format == format;
    const FormatState& s = impl_->formats[static_cast<size_t>(format)];
    // A banner asked to show before its load has finished is visible in state but does not count
    // as on screen yet.
    return s.created && s.loaded && s.visible;
}

AdViewPosition AdSdk::ViewPosition(AdFormat format) const {
    return impl_->formats[static_cast<size_t>(format)].position;
}

void AdSdk::OnApplicationPause(bool paused) {
    // Queued like the network's answers, so listeners hear of it at a service point. The value is
    // captured, so a pause followed quickly by a resume is still reported as two separate changes.
    impl_->engine.serviceQueue().Deliver([this, paused] {
        TraceFields fields = TraceFields::Plain();
        fields.Text("format", "app")
            .Text("action", paused ? "paused" : "resumed")
            .Text("by", "sdk");
        impl_->engine.EmitPlain("ad", std::move(fields));
        applicationStateChanged.Invoke(paused);
    });
}

}  // namespace momsim
