/*
 * Pins down how remote advert settings are named per platform, defaulted, and turned from cached
 * text and numbers into AdSettings fields. The parsing rules are checked alone first, then the key
 * table that ties each cache key to a remote name and a field. The last test runs ReadSettings
 * over a filled PrefsStore and expects the same rules to show in the result.
 */
#include "ads/remote_keys.h"

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/prefs_store.h"

namespace momsim {
namespace {

TEST(RemoteKeys, PlacementListKeepsEveryEntryAndOnlyZeroSwitchesOff) {
    struct Case {
        const char* list;
        std::vector<std::string> entries;
    };
    // A list with n separators gives n + 1 entries, with no trimming. In "1__0" the empty middle
    // entry stays, because dropping it would move "0" from index 2 to index 1.
    const Case cases[] = {
        {"1_1_0", {"1", "1", "0"}},
        {"", {""}},
        {"1__0", {"1", "", "0"}},
        {"_", {"", ""}},
        {"0_FALSE_00_ 0", {"0", "FALSE", "00", " 0"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitKeepingEmpty(c.list, '_'), c.entries) << c.list;

    for (const char* on : {"1", "", "FALSE", "false", "00", " 0", "0 "})
        EXPECT_TRUE(PlacementAllows(on)) << '"' << on << '"';
    EXPECT_FALSE(PlacementAllows("0"));
}

TEST(RemoteKeys, SwitchesAreOnUnlessExactlyFalse) {
    // This rule differs from the placement one: "0" leaves a switch on, and "false" leaves a
    // placement on. Case and spaces count in both, so the two checks are not interchangeable.
    for (const char* on : {"", "true", "FALSE", "False", "0", " false"})
        EXPECT_TRUE(SwitchOn(on)) << '"' << on << '"';
    EXPECT_FALSE(SwitchOn("false"));
}

TEST(RemoteKeys, EachPlatformReadsItsOwnNames) {
    struct Case {
        const char* key;
        const char* android;
        const char* ios;
    };
    const Case cases[] = {
        {"show_banner_ad", "show_banner_ad", "ios_show_banner_ad"},
        {"banner_ad_retry_delay", "banner_ad_retry_delay", "ios_banner_ad_retry_delay"},
        {"device_model", "device_model", "device_model"},
        {"applovin_mrec_id", "applovin_mrec_id", nullptr},
        {"store_name", "store_name", nullptr},
        {"adLocations", "adLocations", "ios_adLocations"},
    };
    for (const Case& c : cases) {
        const RemoteKey* row = FindRemoteKey(c.key);
        // The row is dereferenced just below, so an unknown key has to stop the test here.
        ASSERT_NE(row, nullptr) << c.key;
        EXPECT_STREQ(RemoteName(*row, RuntimePlatform::Android), c.android);
        const char* ios = RemoteName(*row, RuntimePlatform::IPhonePlayer);
        if (c.ios)
            EXPECT_STREQ(ios, c.ios);
        else
            EXPECT_EQ(ios, nullptr) << c.key;
        EXPECT_EQ(RemoteName(*row, RuntimePlatform::Other), nullptr);
    }
    // Both keys lack an iOS name, but for different results: one row carries a fixed iOS value
    // instead, the other carries none.
    EXPECT_STREQ(FindRemoteKey("applovin_mrec_id")->iosFixed, "false");
    EXPECT_EQ(FindRemoteKey("store_name")->iosFixed, nullptr);

    // Every row is cached under its own key and reads into exactly one field.
    std::set<std::string> keys;
    for (const RemoteKey& row : RemoteKeyTable()) {
        EXPECT_TRUE(keys.insert(row.key).second) << row.key;
        // Each comparison adds 0 or 1, so a row with no target sums to 0 and a row with two sums
        // to 2; both fail.
        EXPECT_EQ((row.flag != nullptr) + (row.number != nullptr) + (row.text != nullptr), 1)
            << row.key;
    }
    // The keys are unique, so this is also the table's length; adding a row means changing this
    // number, and the end checks too if it goes first or last.
    EXPECT_EQ(keys.size(), 29u);
    EXPECT_STREQ(RemoteKeyTable().front().key, "show_banner_ad");
    EXPECT_STREQ(RemoteKeyTable().back().key, "store_name");
}

TEST(RemoteKeys, OnlyTheFourNumbersHaveDefaultsAndOnlyOnPhones) {
    // Defaults are listed under the platform's remote name, not the cache key, hence the ios_
    // prefix in the second map. Whole maps are compared, so an extra default fails as well as a
    // missing one.
    const std::map<std::string, double> android = {{"banner_ad_retry_delay", -1},
                                                   {"interstitialRetryDelay", -1},
                                                   {"rewardedRetryDelay", -1},
                                                   {"banner_retry_delay_attempt_times", -1}};
    EXPECT_EQ(RemoteDefaults(RuntimePlatform::Android), android);
    const std::map<std::string, double> ios = {{"ios_banner_ad_retry_delay", -1},
                                               {"ios_interstitialRetryDelay", -1},
                                               {"ios_rewardedRetryDelay", -1},
                                               {"ios_banner_retry_delay_attempt_times", -1}};
    EXPECT_EQ(RemoteDefaults(RuntimePlatform::IPhonePlayer), ios);
    EXPECT_TRUE(RemoteDefaults(RuntimePlatform::Other).empty());
}

TEST(RemoteKeys, NumbersThatAreNotUsableReadAsNotFetched) {
    const double inf = std::numeric_limits<double>::infinity();
    // NaN is unequal even to itself, so passing here also proves that the result is an ordinary
    // number.
    EXPECT_EQ(CachedNumber(std::nan("")), kNotFetched);
    EXPECT_EQ(CachedNumber(inf), kNotFetched);
    EXPECT_EQ(CachedNumber(-inf), kNotFetched);
    // This is finite as a double but far above the largest float, about 3.4e38, so a test for
    // infinity on the input alone would let it through.
    EXPECT_EQ(CachedNumber(1e300), kNotFetched);
    EXPECT_EQ(CachedNumber(30), 30.0f);
    EXPECT_EQ(CachedNumber(-1), -1.0f);
}

TEST(RemoteKeys, ReadingTheCacheFillsEveryField) {
    PrefsStore prefs;
    prefs.WriteString("show_banner_ad", "FALSE");
    prefs.WriteString("show_mrec_ad", "false");
    prefs.WriteString("show_rewarded_ad", "");
    prefs.WriteString("usingAdaptiveBanner", "false");
    prefs.WriteFloat("banner_ad_retry_delay", 30);
    // Puts the bad value straight into the cache, so the reading side has to filter it.
    prefs.WriteFloat("rewardedRetryDelay", std::numeric_limits<float>::quiet_NaN());
    prefs.WriteString("applovin_banner_id", "banner-unit");
    prefs.WriteString("adLocations", "1__0");
    prefs.WriteString("store_name", "ms");

    AdSettings s;
    EXPECT_FALSE(s.hasAdLocations);
    std::vector<std::string> echo;
    ReadSettings(prefs, s, &echo);
    EXPECT_TRUE(s.show_banner_ad);
    EXPECT_FALSE(s.show_mrec_ad);
    EXPECT_TRUE(s.show_rewarded_ad);
    EXPECT_TRUE(s.show_interstitial_ad);  // missing reads as on
    EXPECT_FALSE(s.usingAdaptiveBanner);
    EXPECT_EQ(s.banner_ad_retry_delay, 30);
    EXPECT_EQ(s.interstitialRetryDelay, 0);  // missing number reads 0
    EXPECT_EQ(s.rewardedRetryDelay, kNotFetched);
    EXPECT_EQ(s.applovin_banner_id, "banner-unit");
    EXPECT_TRUE(s.hasAdLocations);
    EXPECT_EQ(s.noOfAdLocations, (std::vector<std::string>{"1", "", "0"}));
    EXPECT_EQ(s.store_name, "ms");

    ASSERT_EQ(echo.size(), RemoteKeyTable().size());
    // A set checks that lines are present without fixing their order. Switches echo as "False"
    // whatever the cached spelling, missing text leaves nothing after "==", and the location list
    // appears as stored, before splitting.
    const std::set<std::string> lines(echo.begin(), echo.end());
    EXPECT_TRUE(lines.count("ARE WE USING ADAPTIVE BANNER==False"));
    EXPECT_TRUE(lines.count("BANNER POSITION STRING=="));
    EXPECT_TRUE(lines.count(
        "ADSMANAGER:              Locations WHere we need to show ads in string: 1__0"));
}

}  // namespace
}  // namespace momsim
