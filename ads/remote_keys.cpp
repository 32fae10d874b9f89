/*
 * Holds the table that ties each remote setting to its store key, its name on each platform and
 * its field in AdSettings, with the functions that work from it. The same table drives the copy
 * into the store and the reading back, so a new setting needs a row here and a field to land in.
 * Values are cached under the row's key on both platforms, which is why ReadSettings needs no
 * platform while RemoteName does. Numbers that cannot be used become -1 on the way in and again on
 * the way out.
 */
#include "ads/remote_keys.h"

#include <array>
#include <cmath>
#include <limits>

#include "platform/prefs_store.h"

namespace momsim {

namespace {

using S = AdSettings;

// clang-format off
constexpr std::array<RemoteKey, 29> kRemoteKeys{{
    {.key = "show_banner_ad", .iosKey = "ios_show_banner_ad", .flag = &S::show_banner_ad},
    {.key = "show_appopen_ad", .iosKey = "ios_show_appopen_ad", .flag = &S::show_appopen_ad},
    {.key = "show_mrec_ad", .iosKey = "ios_show_mrec_ad", .flag = &S::show_mrec_ad},
    {.key = "show_interstitial_ad", .iosKey = "ios_show_interstitial_ad",
     .flag = &S::show_interstitial_ad},
    {.key = "show_rewarded_ad", .iosKey = "ios_show_rewarded_ad", .flag = &S::show_rewarded_ad},
    {.key = "banner_ad_retry_delay", .iosKey = "ios_banner_ad_retry_delay",
     .number = &S::banner_ad_retry_delay},
    {.key = "interstitialRetryDelay", .iosKey = "ios_interstitialRetryDelay",
     .number = &S::interstitialRetryDelay},
    {.key = "rewardedRetryDelay", .iosKey = "ios_rewardedRetryDelay",
     .number = &S::rewardedRetryDelay},
    {.key = "device_model", .iosKey = "device_model", .text = &S::device_models},
    {.key = "applovin_banner_id", .iosKey = "ios_applovin_banner_id",
     .text = &S::applovin_banner_id},
    {.key = "applovin_interstitial_id", .iosKey = "ios_applovin_interstitial_id",
     .text = &S::applovin_interstitial_id},
    {.key = "applovin_rewarded_id", .iosKey = "ios_applovin_rewarded_id",
     .text = &S::applovin_rewarded_id},
    {.key = "applovin_appopen_id", .iosKey = "ios_applovin_appopen_id",
     .text = &S::applovin_appopen_id},
    // iOS has no MREC unit: the cache always says so.
    {.key = "applovin_mrec_id", .iosKey = nullptr, .iosFixed = "false",
     .text = &S::applovin_mrec_id},
    {.key = "stopRequestingBannerAfterNofill", .iosKey = "ios_stopRequestingBannerAfterNofill",
     .flag = &S::stopRequestingBannerAfterNofill},
    {.key = "stopRequestingInterstitialAfterNofill",
     .iosKey = "ios_stopRequestingInterstitialAfterNofill",
     .flag = &S::stopRequestingInterstitialAfterNofill},
    {.key = "stopRequestingAppopenAfterNofill", .iosKey = "ios_stopRequestingAppopenAfterNofill",
     .flag = &S::stopRequestingAppopenAfterNofill},
    {.key = "stopRequestingRewardedAfterNofill",
     .iosKey = "ios_stopRequestingRewardedAfterNofill",
     .flag = &S::stopRequestingRewardedAfterNofill},
    {.key = "stopRequestingMrecAfterNofill", .iosKey = "ios_stopRequestingMrecAfterNofill",
     .flag = &S::stopRequestingMrecAfterNofill},
    {.key = "usingAdaptiveBanner", .iosKey = "ios_usingAdaptiveBanner",
     .flag = &S::usingAdaptiveBanner, .echo = "ARE WE USING ADAPTIVE BANNER=="},
    {.key = "show_black_image", .iosKey = "ios_show_black_image", .flag = &S::show_black_image},
    {.key = "banner_position", .iosKey = "ios_banner_position", .text = &S::banner_position,
     .echo = "BANNER POSITION STRING=="},
    {.key = "banner_retry_delay_attempt_times", .iosKey = "ios_banner_retry_delay_attempt_times",
     .number = &S::banner_retry_delay_attempt_times},
    {.key = "requestInterstitialOnInitialize", .iosKey = "ios_requestInterstitialOnInitialize",
     .flag = &S::requestInterstitialOnInitialize},
    {.key = "requestRewardedOnInitialize", .iosKey = "ios_requestRewardedOnInitialize",
     .flag = &S::requestRewardedOnInitialize},
    {.key = "sendInterstitialRequestAfterShowingAd",
     .iosKey = "ios_sendInterstitialRequestAfterShowingAd",
     .flag = &S::sendInterstitialRequestAfterShowingAd},
    {.key = "sendRewardedRequestAfterShowingAd",
     .iosKey = "ios_sendRewardedRequestAfterShowingAd",
     .flag = &S::sendRewardedRequestAfterShowingAd},
    {.key = "adLocations", .iosKey = "ios_adLocations", .text = &S::adLocations,
     .echo = "ADSMANAGER:              Locations WHere we need to show ads in string: "},
    // The publisher is not read on iOS.
    {.key = "store_name", .iosKey = nullptr, .text = &S::store_name},
}};
// clang-format on

}  // namespace

// The span views a constant array that lives for the whole run, so callers may keep it or pointers
// to its rows.
std::span<const RemoteKey> RemoteKeyTable() {
    return kRemoteKeys;
}

// Matches the store key exactly, not the iOS name: "ios_show_mrec_ad" finds nothing. The result
// points into the table and must not be freed.
const RemoteKey* FindRemoteKey(const std::string& key) {
    for (const auto& row : kRemoteKeys)
        if (key == row.key) return &row;
    return nullptr;
}

const char* RemoteName(const RemoteKey& row, RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::Android:
            return row.key;
        case RuntimePlatform::IPhonePlayer:
            return row.iosKey;
        case RuntimePlatform::Other:
            return nullptr;
    }
    // Reached only by a value outside the enum, which is treated like an unread platform.
    return nullptr;
}

// Only rows with a number field get a default; switches and texts have none. On iOS, for instance,
// "ios_rewardedRetryDelay" maps to -1, while on other platforms the map is empty because no row
// has a name there.
std::map<std::string, double> RemoteDefaults(RuntimePlatform platform) {
    std::map<std::string, double> defaults;
    for (const auto& row : kRemoteKeys)
        if (row.number)
            if (const char* name = RemoteName(row, platform)) defaults[name] = kNotFetched;
    return defaults;
}

float CachedNumber(double remote) {
    // A value a float cannot hold would turn into infinity in the store.
    if (!std::isfinite(remote) || std::fabs(remote) > std::numeric_limits<float>::max())
        return kNotFetched;
    // The range was checked above, so this can only lose precision: 120.0 stays 120, while 1e39,
    // beyond the float limit of about 3.4e38, has already returned -1.
    return static_cast<float>(remote);
}

std::vector<std::string> SplitKeepingEmpty(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    // For "1__0" the separators are at 1 and 2: the passes push "1", then an empty part as from
    // and at are both 2, then "0" from position 3. After a trailing separator, from equals the
    // text length, which substr accepts, so "1_" ends with an empty part. The result has at least
    // one entry.
    for (;;) {
        size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

// Overwrites each field the table names, in table order, and adds one echo line per row when echo
// is given. The lines are appended; the vector is not cleared first.
void ReadSettings(const PrefsStore& prefs, AdSettings& settings, std::vector<std::string>* echo) {
    for (const auto& row : kRemoteKeys) {
        std::string shown;
        if (row.flag) {
            // The comparison is exact, so "False", "0" and an empty text all read as on.
            const bool on = SwitchOn(prefs.ReadString(row.key));
            settings.*row.flag = on;
            shown = on ? "True" : "False";
        } else if (row.number) {
            // A number stored by hand as something else reads as not fetched.
            float v = prefs.ReadFloat(row.key, 0);
            // NaN and infinity are replaced before they can reach the settings.
            if (!std::isfinite(v)) v = kNotFetched;
            settings.*row.number = v;
            // The echo shows six decimals, so 120 appears as 120.000000.
            shown = std::to_string(v);
        } else {
            // This branch takes each row that is neither switch nor number, so such a row must
            // have its text pointer set or the access is undefined.
            settings.*row.text = prefs.ReadString(row.key);
            shown = settings.*row.text;
        }
        // A row without its own words gets its key as the label, for example "ADSMANAGER:
        // show_banner_ad==True".
        if (echo)
            echo->push_back((row.echo ? std::string(row.echo)
                                      : "ADSMANAGER:      " + std::string(row.key) + "==") +
                            shown);
    }
    settings.hasAdLocations = true;
    // The split has to follow the loop, which fills adLocations. An empty list gives one empty
    // entry, which PlacementAllows lets through; "1_1_0" gives three, of which only the last is
    // refused.
    settings.noOfAdLocations = SplitKeepingEmpty(settings.adLocations, '_');
}

}  // namespace momsim
