#pragma once

#include <optional>
#include <string>

#include "platform/ad_sdk.h"
#include "platform/application.h"
#include "platform/ui_layout.h"

namespace momsim {

// The window's stand-in for a full-screen advert of the simulated network: a panel over the
// whole window with the format, a countdown and a close button. Pure layout and wording, so it
// is tested without a window; the renderer draws it and the window's input closes it.
struct AdPanel {
    UiRect panel, title, countdown, close;
    std::string titleText, countdownText;
};

// In window pixels, y down. Nothing when no full-screen advert is on screen.
std::optional<AdPanel> LayoutAdPanel(const AdSdk& ads, float width, float height);

// A press in the window while an advert is up goes to the advert, never to the game: true when
// an advert took it. A press on the close button closes the advert early (no reward).
bool PressAdPanel(AdSdk& ads, float x, float y, float width, float height);

// The window's stand-in for the banner the simulated network shows: a white card with an "Ad"
// badge and the network's name at the SDK's banner position, as high as the SDK's adaptive
// banner on this screen, so it reads as an advert and never as part of the game.
struct BannerCard {
    UiRect card, badge, text;
    std::string networkText;
};

// In window pixels, y down. `app` is the screen the game measured the banner against; the card
// keeps its share of the screen's height in a window of another size. Nothing while the SDK
// shows no banner.
std::optional<BannerCard> LayoutBanner(const AdSdk& ads, const ApplicationState& app, float width,
                                       float height);

// A press on the banner card is a click on the advert, never a touch of the game: true when
// the card took it.
bool PressBanner(AdSdk& ads, const ApplicationState& app, float x, float y, float width,
                 float height);

}  // namespace momsim
