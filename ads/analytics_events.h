#pragma once

// Every analytics event and crash-log line the game sends, spelled exactly as the game sends them.
// A screen event is (event name, parameter name, value); a level value is a prefix followed by
// the saved level index ("FristModeLevel" + 0 is FristModeLevel0).
namespace momsim::events {

// Event names: the screen.
inline constexpr const char* LevelProgression = "LevelProgression";
inline constexpr const char* MainMenu = "MainMenu";
inline constexpr const char* StorePanel = "StorePanel";
inline constexpr const char* ModeSelection = "ModeSelection";
inline constexpr const char* FristModeLevelSelection = "FristModeLevelSelection";
inline constexpr const char* SecondModeLevelSelection = "SecondModeLevelSelection";
inline constexpr const char* ThirdModeLevelSelection = "ThirdModeLevelSelection";
inline constexpr const char* MainGameStore = "MainGameStore";
inline constexpr const char* LevelCompletePanel = "LevelCompletePanel";
inline constexpr const char* SpinPanel = "SpinPanel";

// Parameter names: the kind of action. The game scene logs "LevelComplete" when a level starts
// and the completion screen logs "LevelStart"; the names are kept as the reports expect them.
inline constexpr const char* ButtonClick = "ButtonClick";
inline constexpr const char* LevelComplete = "LevelComplete";
inline constexpr const char* LevelStart = "LevelStart";

// Level value prefixes, by mode.
inline constexpr const char* FristModeLevel = "FristModeLevel";
inline constexpr const char* SecondModeLevel = "SecondModeLevel";
inline constexpr const char* ThirdModeLevel = "ThirdModeLevel";

// Main menu.
inline constexpr const char* PlayButton = "PlayButton";
inline constexpr const char* ExitPanelOpen = "ExitPanelOpen";
inline constexpr const char* ExitPanelClose = "ExitPanelClose";
inline constexpr const char* GameExitButton = "GameExitButton";
inline constexpr const char* SettingPanelOpen = "SettingPanelOpen";
inline constexpr const char* SettingPanelClose = "SettingPanelClose";
inline constexpr const char* StorePanelOpen = "StorePanelOpen";
inline constexpr const char* StorePanelClose = "StorePanelClose";
inline constexpr const char* RateusPanelOpen = "RateusPanelOpen";
inline constexpr const char* RateusButton = "RateusButton";
inline constexpr const char* RateusPanelClose = "RateusPanelClose";
inline constexpr const char* MoreGameButton = "MoreGameButton";
inline constexpr const char* PrivacyPolicyButton = "PrivacyPolicyButton";
inline constexpr const char* Coins500 = "Coins500";
inline constexpr const char* AftarRewarded_Coins500 = "AftarRewarded_Coins500";

// Mode selection and the level carousels.
inline constexpr const char* FristMode = "FristMode";
inline constexpr const char* SecondMode = "SecondMode";
inline constexpr const char* ThirdMode = "ThirdMode";
inline constexpr const char* AftarRewarded_SecondMode = "AftarRewarded_SecondMode";
inline constexpr const char* AftarRewarded_ThirdMode = "AftarRewarded_ThirdMode";
inline constexpr const char* SecondModeUnlock = "SecondModeUnlock";
inline constexpr const char* ThirdModeUnlock = "ThirdModeUnlock";
inline constexpr const char* AdLinkMoonvale = "AdLinkMoonvale";
inline constexpr const char* BackButton = "BackButton";

// The in-level store.
inline constexpr const char* Frist_DoctorAppointment = "Frist_DoctorAppointment";
inline constexpr const char* Second_DoctorAppointment = "Second_DoctorAppointment";
inline constexpr const char* Third_DoctorAppointment = "Third_DoctorAppointment";
inline constexpr const char* kTrackSuits[] = {"Frist_TrackSuit",  "Second_TrackSuit",
                                              "Third_TrackSuit",  "Fourth_TrackSuit",
                                              "Fifth _TrackSuit", "Sixth_TrackSuit"};
inline constexpr const char* kFruits[] = {"Banana", "Cherry",     "Grapes",
                                          "Mango",  "Strawberry", "Watermelon"};
inline constexpr const char* kDairy[] = {"Butter", "Cheese", "Cream", "IceCream", "Milk", "Yogurt"};
inline constexpr const char* kOtherFood[] = {"Bread", "Coffee",  "Egg",
                                             "Honey", "Pancake", "Sandwich"};
inline constexpr const char* kPills[] = {"Pill_PrenatoSafe", "Pill_MomGuard",
                                         "Pill_BellyCare",   "Pill_PrenatalBoost",
                                         "Pill_NurtureEase", "Pill_BabyShield"};
inline constexpr const char* kAssets[] = {"House", "Mobile", "Jewelry", "Car"};
inline constexpr const char* kAssetsSold[] = {"HouseSell", "MobileSell", "JewelrySell", "CarSell"};
inline constexpr const char* Coins2k_ShowRewarded = "Coins2k_ShowRewarded";
inline constexpr const char* Coins4k_ShowRewarded = "Coins4k_ShowRewarded";
inline constexpr const char* Aftar_Coins2k_ShowRewarded = "Aftar_Coins2k_ShowRewarded";
inline constexpr const char* Aftar_Coins4k_ShowRewarded = "Aftar_Coins4k_ShowRewarded";

// The completion screen and the wheel.
inline constexpr const char* SpinerButton = "SpinerButton";
inline constexpr const char* AftarRewarded_SpinerButton = "AftarRewarded_SpinerButton";
inline constexpr const char* NothanksButton = "NothanksButton";
inline constexpr const char* NextButton = "NextButton";
inline constexpr const char* ReplayButton = "ReplayButton";
inline constexpr const char* HomeButton = "HomeButton";
inline constexpr const char* SpinButton = "SpinButton";

// Advert events, logged by the ad manager itself.
inline constexpr const char* ad_banner_clicked = "ad_banner_clicked";
inline constexpr const char* ad_mrec_clicked = "ad_mrec_clicked";
inline constexpr const char* ad_interstitial_clicked = "ad_interstitial_clicked";
inline constexpr const char* ad_rewarded_clicked = "ad_rewarded_clicked";
inline constexpr const char* ad_appopenclicked = "ad_appopenclicked";
inline constexpr const char* ad_impression = "ad_impression";
// The impression's parameters, in the order they are sent.
inline constexpr const char* ad_platform = "ad_platform";
inline constexpr const char* ad_source = "ad_source";
inline constexpr const char* ad_unit_name = "ad_unit_name";
inline constexpr const char* ad_format = "ad_format";
inline constexpr const char* value = "value";
inline constexpr const char* currency = "currency";
inline constexpr const char* AppLovin = "AppLovin";
inline constexpr const char* USD = "USD";

// Crash-log lines.
inline constexpr const char* kOutOfBoundsLine =
    "DEV ISSUE:- ARRAY OUT OF BOUNDS ERROR WHILE CALLING INTERSTITIAL";

}  // namespace momsim::events
