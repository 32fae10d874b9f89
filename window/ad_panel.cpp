/*
 * Turns the advert SDK's state into rectangles and wording for the window, and turns presses on
 * them back into SDK calls. Nothing is stored here: each press function runs the layout function
 * again, so it must be given the same window size as the drawing for the hit areas to match. The
 * full-screen panel takes every press while it is up, the banner only those on its card.
 */
#include "window/ad_panel.h"

#include <algorithm>
#include <cmath>

namespace momsim {

namespace {

std::string Title(AdFormat f) {
    switch (f) {
        case AdFormat::Interstitial:
            return "Interstitial advert";
        case AdFormat::Rewarded:
            return "Rewarded advert";
        case AdFormat::AppOpen:
            return "App-open advert";
        default:
            return "Advert";
    }
}

// The widest a banner card is drawn, as a share of its height: a 728 x 90 leaderboard.
constexpr float kBannerAspect = 728.0f / 90.0f;

}  // namespace

std::optional<AdPanel> LayoutAdPanel(const AdSdk& ads, float width, float height) {
    const auto showing = ads.showing();
    if (!showing) return std::nullopt;
    const float s = CanvasScaleFactor(width, height);
    AdPanel p;
    p.panel = {0, 0, width, height};
    const float button = 96 * s, margin = 32 * s;
    p.close = {width - button - margin, margin, button, button};
    p.title = {margin, height * 0.36f, width - 2 * margin, 90 * s};
    // Starts 110 units below the title's top; the title is 90 high, which leaves a gap of 20
    // before scaling.
    p.countdown = {margin, height * 0.36f + 110 * s, width - 2 * margin, 70 * s};
    p.titleText = Title(showing->format);
    // A negative time means there is no countdown to show.
    if (showing->secondsLeft < 0) {
        p.countdownText = "Close it when you like";
    } else {
        // Whole seconds, counted up: "1" shows until the very end.
        const int left = static_cast<int>(std::ceil(showing->secondsLeft - 1e-9));
        // 4.2 s left shows 5. The 1e-9 keeps a hair of rounding error above a whole second from
        // showing one second too many.
        p.countdownText = left > 0 ? "Ends in " + std::to_string(left) + " s" : "Ending";
    }
    return p;
}

bool PressAdPanel(AdSdk& ads, float x, float y, float width, float height) {
    const auto panel = LayoutAdPanel(ads, width, height);
    if (!panel) return false;
    if (panel->close.Contains(x, y)) ads.PlayerClose();
    // True for a press outside the close button too, so it goes no further.
    return true;
}

std::optional<BannerCard> LayoutBanner(const AdSdk& ads, const ApplicationState& app, float width,
                                       float height) {
    if (!ads.IsOnScreen(AdFormat::Banner) || width <= 0 || height <= 0) return std::nullopt;
    // Without a known screen height the window's own is used, which avoids a division by zero and
    // leaves the banner at its size in pixels.
    const float screenHeight = app.screenHeight > 0 ? static_cast<float>(app.screenHeight) : height;
    // A 50-unit banner at density 3 is 150 pixels, a tenth of a 1500-pixel screen, so it is 60
    // high in a 600-pixel window.
    const float h = std::min(
        ads.GetAdaptiveBannerHeight() * ads.GetScreenDensity() / screenHeight * height, height);
    const float w = std::min(width, h * kBannerAspect);
    // Top centre is the starting point; the first switch moves the card sideways, the second moves
    // it down.
    float x = (width - w) / 2, y = 0;
    switch (ads.ViewPosition(AdFormat::Banner)) {
        case AdViewPosition::TopLeft:
        case AdViewPosition::CenterLeft:
        case AdViewPosition::BottomLeft:
            x = 0;
            break;
        case AdViewPosition::TopRight:
        case AdViewPosition::CenterRight:
        case AdViewPosition::BottomRight:
            x = width - w;
            break;
        default:
            break;
    }
    switch (ads.ViewPosition(AdFormat::Banner)) {
        case AdViewPosition::BottomLeft:
        case AdViewPosition::BottomCenter:
        case AdViewPosition::BottomRight:
            y = height - h;
            break;
        case AdViewPosition::Centered:
        case AdViewPosition::CenterLeft:
        case AdViewPosition::CenterRight:
            y = (height - h) / 2;
            break;
        default:
            break;
    }
    BannerCard b;
    b.card = {x, y, w, h};
    const float pad = h * 0.18f, badge = h - 2 * pad;
    b.badge = {x + pad, y + pad, badge * 1.3f, badge};
    // The three pads are left of the badge, between badge and text, and right of the text. On a
    // very narrow card the width stops at 0.
    b.text = {b.badge.x + b.badge.w + pad, y, std::max(0.0f, w - b.badge.w - 3 * pad), h};
    b.networkText = ads.network().networkName + " test banner";
    return b;
}

bool PressBanner(AdSdk& ads, const ApplicationState& app, float x, float y, float width,
                 float height) {
    const auto banner = LayoutBanner(ads, app, width, height);
    if (!banner || !banner->card.Contains(x, y)) return false;
    ads.PlayerClick(AdFormat::Banner);
    return true;
}

}  // namespace momsim
