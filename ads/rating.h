#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/object.h"

namespace momsim {

// The rate-us dialog of the main menu: pick stars, then rate (the store page opens) or close;
// either way the dialog closes behind interstitial location 11.
class Rating : public Component {
public:
    static inline Ref<Rating> instance;

    Ref<GameObject> rateUs;
    std::vector<Ref<GameObject>> Stars;  // each with an Image; child 0 is its highlight
    std::string filled, empty;           // star sprites
    Ref<Animator> starAnimator;          // may be absent
    Ref<GameObject> rateUsButton, closeButton;
    // How the menu takes the dialog's panel away; set by the scene, since the menu's screen is
    // above this one.
    std::function<void()> closePanel;

    void Awake() override;

    void OpenRateUs();
    void StarSelected(int i);
    void RateUs();
    void CloseRateUs();
    void CloseafteradRateus();

private:
    void ResetStars();
};

}  // namespace momsim
