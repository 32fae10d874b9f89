#pragma once

namespace momsim::scenes {

// The banner advert sits across the top of every screen (where the shipped remote settings put
// it), on top of the game: its backing strip takes the top 200 canvas units on the reference
// phone. The screens' top rows start below it, with a small gap, so nothing to press or read
// lies under the advert.
inline constexpr float kBannerRoom = 220;

}  // namespace momsim::scenes
