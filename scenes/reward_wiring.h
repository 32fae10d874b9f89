#pragma once

namespace momsim {
class AdsInappManager;
}

namespace momsim::scenes {

// Gives the facade the handler of every reward whose screen exists, so a watched advert (or the
// runner's `grant`) reaches that screen's live instance.
void WireRewards(AdsInappManager& ads);

}  // namespace momsim::scenes
