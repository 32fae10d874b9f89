#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/application.h"

namespace momsim {

class PrefsStore;

// What the ad manager reads back from the cached remote settings. Until the cache is first read
// the fields hold the values the manager starts with.
struct AdSettings {
    bool show_banner_ad = true, show_appopen_ad = true, show_mrec_ad = false,
         show_interstitial_ad = true, show_rewarded_ad = false;
    float banner_ad_retry_delay = 120, interstitialRetryDelay = 120, rewardedRetryDelay = 120;
    std::string device_models;
    std::string applovin_banner_id, applovin_interstitial_id, applovin_rewarded_id,
        applovin_appopen_id, applovin_mrec_id;
    bool stopRequestingBannerAfterNofill = false, stopRequestingInterstitialAfterNofill = false,
         stopRequestingAppopenAfterNofill = false, stopRequestingRewardedAfterNofill = false,
         stopRequestingMrecAfterNofill = false;
    bool usingAdaptiveBanner = true, show_black_image = true;
    std::string banner_position;
    float banner_retry_delay_attempt_times = 3;
    bool requestInterstitialOnInitialize = true, requestRewardedOnInitialize = true,
         sendInterstitialRequestAfterShowingAd = true, sendRewardedRequestAfterShowingAd = true;
    std::string adLocations;
    bool hasAdLocations = false;               // the list has been read at least once
    std::vector<std::string> noOfAdLocations;  // adLocations split on "_", empty entries kept
    std::string store_name;
};

// One remote setting: where it is cached, its remote name per platform, and the field it is read
// back into. Exactly one of the three field pointers is set.
struct RemoteKey {
    const char* key;  // the store key, and the remote key on Android
    // The remote key on iOS; null when iOS does not read it (then `iosFixed`, when set, is
    // written instead).
    const char* iosKey;
    const char* iosFixed = nullptr;
    bool AdSettings::*flag = nullptr;  // a switch: on unless the text is exactly "false"
    float AdSettings::*number = nullptr;
    std::string AdSettings::*text = nullptr;
    const char* echo = nullptr;  // the words the value is echoed after; null: "KEY=="
};

// The cached remote settings, in the order they are copied.
std::span<const RemoteKey> RemoteKeyTable();
const RemoteKey* FindRemoteKey(const std::string& key);
// The name the remote service knows the key by on `platform`, or null when it is not read there.
// Other platforms read nothing.
const char* RemoteName(const RemoteKey& row, RuntimePlatform platform);
// The remote defaults: -1 for each number, under the platform's names.
std::map<std::string, double> RemoteDefaults(RuntimePlatform platform);

// The remote value is the not-fetched mark when it is not a usable number.
inline constexpr float kNotFetched = -1;
float CachedNumber(double remote);

// Only the exact text "false" switches something off.
inline bool SwitchOn(const std::string& text) {
    return text != "false";
}

// "1_1_0" -> {"1", "1", "0"}; "" -> {""}; "1__0" -> {"1", "", "0"}.
std::vector<std::string> SplitKeepingEmpty(const std::string& text, char separator);
// An entry switches its location off only when it is exactly "0".
inline bool PlacementAllows(const std::string& entry) {
    return entry != "0";
}

// Reads every cached setting into `settings`; `echo` receives the diagnostic lines.
void ReadSettings(const PrefsStore& prefs, AdSettings& settings,
                  std::vector<std::string>* echo = nullptr);

}  // namespace momsim
