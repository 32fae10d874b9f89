#pragma once

#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/ui.h"

namespace momsim {

// The invitations of the tap-to-play screen, one drawn at random each launch.
inline constexpr const char* kSplashMessages[] = {
    "READY? TAP TO START!",        "TAP TO BEGIN YOUR JOURNEY!", "TAP ANYWHERE TO PLAY!",
    "TAP TO START THE ADVENTURE!", "READY TO PLAY? TAP HERE!",   "TAP TO ENTER THE GAME!",
    "START NOW! TAP TO PLAY!",
};

// The first scene: the logo, then the tap-to-play screen, then the loading panel while the main
// menu loads in the background.
class SplashManager : public Component {
public:
    static constexpr double kLogoSeconds = 6.5;
    static constexpr double kLoadingSeconds = 5;
    static constexpr double kAfterLoadSeconds = 1;

    Ref<GameObject> logoScreen, TapToPlayScreen, LoadingPanel;
    Ref<Text> TapToPlayText;
    std::vector<std::string> messages;

    SplashManager();
    void Start() override;

    // The tap-to-play button. Only the first tap counts: the splash has no way back, and a
    // second load of the menu would only race the first.
    void AftarLoad_Loading();

private:
    Sequence ShowSplash();
    Sequence LoadMainMenu();

    bool tapped_ = false;
};

}  // namespace momsim
