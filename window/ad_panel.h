#pragma once

#include <optional>
#include <string>

#include "platform/ad_sdk.h"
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

}  // namespace momsim
