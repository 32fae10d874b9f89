#pragma once

#include <span>

#include "platform/object.h"
#include "scenes/layouts.h"

namespace momsim {
class NumberCounter;
}

namespace momsim::scenes {

// A loading bar with a tip line under it, filling over a second each time `parent` is shown:
// puts a NumberCounter on `parent` and builds "LoadingBar" (with "WHITE" and "loadingFill") and
// "TipsToPlayText" below it, laid out on the parent's centre line.
NumberCounter& BuildLoadingBar(GameObject& parent);

// The splash scene's screens, below its "SplashManager" root; the loading bar, below the panel
// that carries it.
void LayOutSplash(GameObject& splashManager);
std::span<const LayoutRow> SplashLayout();
std::span<const LayoutRow> LoadingBarLayout();
// The pieces of the logo and of the loading panel's badge, below "Canvas", in drawing order.
std::span<const char* const> SplashArt();

}  // namespace momsim::scenes
