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
    p.countdown = {margin, height * 0.36f + 110 * s, width - 2 * margin, 70 * s};
    p.titleText = Title(showing->format);
    if (showing->secondsLeft < 0) {
        p.countdownText = "Close it when you like";
    } else {
        // Whole seconds, counted up: "1" shows until the very end.
        const int left = static_cast<int>(std::ceil(showing->secondsLeft - 1e-9));
        p.countdownText = left > 0 ? "Ends in " + std::to_string(left) + " s" : "Ending";
    }
    return p;
}

bool PressAdPanel(AdSdk& ads, float x, float y, float width, float height) {
    const auto panel = LayoutAdPanel(ads, width, height);
    if (!panel) return false;
    if (panel->close.Contains(x, y)) ads.PlayerClose();
    return true;
}

}  // namespace momsim
