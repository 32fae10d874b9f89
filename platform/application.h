#pragma once

#include <string>
#include <vector>

namespace momsim {

enum class RuntimePlatform { Android, IPhonePlayer, Other };
enum class NetworkReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork
};

// What the game may ask of the device. The headless driver records; a desktop driver acts.
struct ApplicationState {
    RuntimePlatform platform = RuntimePlatform::Android;  // a phone game at heart
    std::string identifier = "com.momsim.game";
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    std::string deviceModel = "momsim headless";
    bool keepAwake = false;
    int screenWidth = 1920, screenHeight = 1080;
    float dpi = 320;
    int targetFrameRate = -1;
    bool paused = false;
    bool quitRequested = false;
    std::vector<std::string> openedUrls;
};

const char* PlatformName(RuntimePlatform p);

}  // namespace momsim
