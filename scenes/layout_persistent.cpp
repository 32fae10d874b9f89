#include "scenes/layout_edges.h"
#include "scenes/layouts.h"

namespace momsim::scenes {

namespace {

using A = Anchor;

// Notices the advert facade brings up: a cover while an advert loads, toasts for no advert (low)
// and no internet (over the objective line below the banner, clear of every panel's buttons),
// and the strip behind a banner, which the remote banner position moves to the top or bottom
// edge.
// clang-format off
constexpr LayoutRow kAdNotices[] = {
    {.path = "LoadingAdPanel", .anchor = A::Stretch, .w = 0, .h = 0, .fill = 0x120e18cc, .font = 56,
     .ink = 0xffffffff, .caption = "Loading ad\u2026"},
    {.path = "NoAdAvailablePanel", .anchor = A::Bottom, .y = 60, .w = 900, .h = 140,
     .fill = 0x2b2233ff, .radius = 40},
    {.path = "NoAdAvailablePanel/Message", .anchor = A::Stretch, .w = -60, .h = 0, .font = 48,
     .ink = 0xffffffff},
    {.path = "noInternetNotification", .anchor = A::Top, .y = -kBannerRoom, .w = 1100, .h = 130,
     .fill = 0x2b2233ff, .radius = 40},
    {.path = "noInternetNotification/Message", .anchor = A::Stretch, .w = -60, .h = 0,
     .font = 48, .ink = 0xffffffff},
    // At the top, where the banner goes unless the remote settings name another known place.
    {.path = "BannerBackImage", .anchor = A::Top, .w = 760, .h = 120, .fill = 0x00000040},
};
// clang-format on

// The shared popup: a heading, a message and its buttons on a card over a dimmed screen.
// clang-format off
constexpr LayoutRow kSharedPopup[] = {
    {.path = "popUpContainer", .anchor = A::Stretch, .w = 0, .h = 0},
    {.path = "popUpContainer/bg", .anchor = A::Stretch, .w = 0, .h = 0, .fill = 0x120e18ff},
    {.path = "popUpContainer/container", .anchor = A::Center, .w = 1040, .h = 640,
     .fill = 0xfffaf5ff, .radius = 48},
    {.path = "popUpContainer/container/headingText", .anchor = A::Top, .y = -50, .w = 940, .h = 110,
     .font = 66, .ink = 0x7b5cd6ff},
    {.path = "popUpContainer/container/messageText", .anchor = A::Top, .y = -170, .w = 920,
     .h = 250, .font = 48, .ink = 0x2b2233ff},
    {.path = "popUpContainer/container/okButton", .anchor = A::Bottom, .x = -220, .y = 60, .w = 400,
     .h = 124, .fill = 0x3fb67cff, .radius = 62, .font = 54, .ink = 0xffffffff, .caption = "OK"},
    {.path = "popUpContainer/container/PlayTry", .anchor = A::Bottom, .x = 220, .y = 60, .w = 400,
     .h = 124, .fill = 0xff9f43ff, .radius = 62, .font = 54, .ink = 0xffffffff,
     .caption = "Play trial"},
};
// clang-format on

}  // namespace

void LayOutAdNotices(GameObject& adsManager) {
    ApplyLayout(adsManager, kAdNotices);
}

void LayOutSharedPopup(GameObject& popUpManager) {
    ApplyLayout(popUpManager, kSharedPopup);
}

std::span<const LayoutRow> AdNoticesLayout() {
    return kAdNotices;
}
std::span<const LayoutRow> SharedPopupLayout() {
    return kSharedPopup;
}

}  // namespace momsim::scenes
