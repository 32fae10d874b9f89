#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/service_event.h"

namespace momsim {

class Engine;

// The advert formats of the mediation SDK.
enum class AdFormat { Banner, Mrec, Interstitial, Rewarded, AppOpen };
inline constexpr int kAdFormats = 5;
// "banner", "mrec", "interstitial", "rewarded", "appopen": the words of the trace and the runner.
const char* AdFormatName(AdFormat format);
bool ParseAdFormat(const std::string& word, AdFormat& out);
// The label the network reports with an advert: "BANNER", "MREC", "INTER", "REWARDED", "APPOPEN".
const char* AdFormatLabel(AdFormat format);
inline bool IsFullScreen(AdFormat f) {
    return f == AdFormat::Interstitial || f == AdFormat::Rewarded || f == AdFormat::AppOpen;
}

// Where a banner or an MREC sits on the screen.
enum class AdViewPosition {
    TopLeft,
    TopCenter,
    TopRight,
    Centered,
    CenterLeft,
    CenterRight,
    BottomLeft,
    BottomCenter,
    BottomRight
};
const char* AdViewPositionName(AdViewPosition position);  // "top_left", "bottom_center", ...

struct AdColor {
    float r = 0, g = 0, b = 0, a = 1;
};

// What the network reports with an advert event.
struct AdInfo {
    std::string adUnitIdentifier;
    std::string adFormat;     // AdFormatLabel
    std::string networkName;  // the network that served it
    double revenue = 0;       // of this impression, in dollars
};

struct AdError {
    int code = 0;
    std::string message;
};

struct AdReward {
    std::string label;
    int amount = 0;
};

inline constexpr int kAdErrorNoFill = 204;           // nothing to show for this request
inline constexpr int kAdErrorNotReady = -24;         // show asked with nothing loaded
inline constexpr int kAdErrorDisplayFailed = -4205;  // the advert could not be shown

// The events of one format. Every handler gets the ad-unit id first.
struct AdFormatEvents {
    ServiceEvent<const std::string&, const AdInfo&> loaded;
    ServiceEvent<const std::string&, const AdError&> loadFailed;
    ServiceEvent<const std::string&, const AdInfo&> displayed;  // full-screen: on screen now
    ServiceEvent<const std::string&, const AdInfo&> clicked;
    ServiceEvent<const std::string&, const AdInfo&> revenuePaid;
    ServiceEvent<const std::string&, const AdInfo&> hidden;  // full-screen: closed
    ServiceEvent<const std::string&, const AdError&, const AdInfo&> displayFailed;
    ServiceEvent<const std::string&, const AdReward&, const AdInfo&> rewardReceived;  // rewarded
};

// How the simulated SDK start answers.
enum class AdSdkStart { Ok, Latency, Never };
// What the player does with a full-screen advert on screen: watches it to the end, closes it
// early (no reward), it fails to display, or the script decides with `ad close` / `ad finish`.
enum class AdPlayer { Reward, Close, Fail, Manual };

// The advert mediation SDK, simulated: deterministic and driven by the script. Every call the
// game makes is written to the trace at once (kind "ad": format, action and the call's values);
// what the network answers comes back through the events below at the frame's service point
// (see platform/service_event.h), and is traced too when delivered.
//
// Showing a full-screen advert on Android pauses the game as the real platform does: the engine
// is paused (OnApplicationPause(true), the store flushed) while the advert is on screen and
// resumed when it closes; the application-state event reports both, after the game resumes.
class AdSdk {
public:
    explicit AdSdk(Engine& engine);
    ~AdSdk();
    AdSdk(const AdSdk&) = delete;
    AdSdk& operator=(const AdSdk&) = delete;

    // --- start-up
    // Starts the SDK once; `sdkInitialized` fires when it has started. Later calls do nothing.
    void InitializeSdk();
    bool IsInitialized() const;
    ServiceEvent<> sdkInitialized;
    // True when the game went to the background, false when it came back.
    ServiceEvent<bool> applicationStateChanged;

    // --- banner and MREC
    void CreateBanner(const std::string& adUnitId, AdViewPosition position);
    void SetBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                                 const std::string& value);
    void SetBannerBackgroundColor(const std::string& adUnitId, AdColor color);
    void UpdateBannerPosition(const std::string& adUnitId, AdViewPosition position);
    void LoadBanner(const std::string& adUnitId);
    void ShowBanner(const std::string& adUnitId);
    void HideBanner(const std::string& adUnitId);
    // The height, in density-independent units, of an adaptive banner as wide as `widthDp`;
    // zero or less means the full screen width.
    float GetAdaptiveBannerHeight(float widthDp = -1) const;
    // Pixels per density-independent unit (1 at 160 dpi).
    float GetScreenDensity() const;

    void CreateMRec(const std::string& adUnitId, AdViewPosition position);
    void UpdateMRecPosition(const std::string& adUnitId, AdViewPosition position);
    void LoadMRec(const std::string& adUnitId);
    void ShowMRec(const std::string& adUnitId);
    void HideMRec(const std::string& adUnitId);

    // --- full-screen formats
    void LoadInterstitial(const std::string& adUnitId);
    bool IsInterstitialReady(const std::string& adUnitId) const;
    void ShowInterstitial(const std::string& adUnitId);
    void LoadAppOpenAd(const std::string& adUnitId);
    bool IsAppOpenAdReady(const std::string& adUnitId) const;
    void ShowAppOpenAd(const std::string& adUnitId);
    void LoadRewardedAd(const std::string& adUnitId);
    bool IsRewardedAdReady(const std::string& adUnitId) const;
    void ShowRewardedAd(const std::string& adUnitId);

    AdFormatEvents& events(AdFormat format);

    // --- the simulated network (the runner's `ads` and `ad` commands, tests)
    // Fill on: loads succeed. Off: they fail with the format's error code (204 unless set).
    void SetFill(AdFormat format, bool fill);
    // Loads of the format fail with this code from now on (fill off).
    void SetError(AdFormat format, int code);
    // Seconds a load takes to answer; nullopt: it never answers.
    void SetLatency(AdFormat format, std::optional<double> seconds);
    void SetPlayer(AdPlayer player);
    void SetNetworkName(const std::string& name);
    void SetRevenue(double value);
    void SetSdkStart(AdSdkStart mode, double latencySeconds = 0);
    // Whether the reward of a rewarded advert arrives before or after its close event.
    void SetRewardBeforeClose(bool before);
    // The reward event comes twice, as some networks send it.
    void SetDuplicateReward(bool on);
    // Seconds a full-screen advert runs when watched to the end (half that when closed early).
    void SetShowSeconds(double seconds);

    // Everything the Set calls above hold: the network's side, which outlives a run of the game.
    struct Network {
        struct Format {
            bool fill = true;
            int errorCode = kAdErrorNoFill;
            std::optional<double> latency = 1.0;
        };
        std::array<Format, kAdFormats> formats{};
        AdSdkStart start = AdSdkStart::Ok;
        double startLatency = 0;
        AdPlayer player = AdPlayer::Reward;
        std::string networkName = "AppLovin";
        double revenue = 0.01;
        bool rewardBeforeClose = true;
        bool duplicateReward = false;
        double showSeconds = 5;
    };
    const Network& network() const;
    void SetNetwork(const Network& network);

    // The player closes the full-screen advert on screen (no reward). False if none is.
    bool PlayerClose();
    // The advert on screen has run to its end (the reward, then or after the close). False if
    // none is.
    bool PlayerFinish();
    // The player taps the advert of this format that is on screen. False if none is.
    bool PlayerClick(AdFormat format);

    // The full-screen advert on screen, for the window's panel.
    struct Showing {
        AdFormat format;
        std::string adUnitId;
        double secondsLeft;  // until it ends by itself; negative when it waits for the player
    };
    std::optional<Showing> showing() const;
    // A banner or MREC loaded and made visible.
    bool IsOnScreen(AdFormat format) const;
    // Where the banner or MREC sits, as created or last moved.
    AdViewPosition ViewPosition(AdFormat format) const;

    // The engine reports its pauses here (not for the game to call).
    void OnApplicationPause(bool paused);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace momsim
