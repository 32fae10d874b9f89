/*
 * Gathers the strings and default values that saved state is read and written with, so that
 * separate readers and writers meet at the same entry. The strings are the stored identity of the
 * data: renaming a constant is harmless, but changing its text leaves existing saves behind under
 * the old key. The mode names further down are compared with the value saved under ModeName.
 */
#pragma once

// Every key of the game's own saved state, spelled as the game spells it, and the mode names.
namespace momsim::keys {

// Mode and level progress.
inline constexpr const char* ModeName = "ModeName";
// The endings differ from the mode names and from group to group (Goodnew here, goodnews among the
// locked keys, GoodNews as the mode), so a key cannot be built by appending a mode name.
inline constexpr const char* levelselectionNew = "levelselectionNew";
inline constexpr const char* levelselectionGoodnew = "levelselectionGoodnew";
inline constexpr const char* levelselectionAngel = "levelselectionAngel";
inline constexpr const char* levellockedNew = "levellockedNew";
inline constexpr const char* levellockedgoodnews = "levellockedgoodnews";
inline constexpr const char* levellockedangel = "levellockedangel";
// MODELOCKED, MODELOCKEDS and modelocked are three different strings, apart only by case or one
// letter; mixing them up still compiles.
inline constexpr const char* MODELOCKED = "MODELOCKED";
inline constexpr const char* MODELOCKEDS = "MODELOCKEDS";
inline constexpr const char* FristModeDemo = "FristModeDemo";
inline constexpr const char* SecondModeDemo = "SecondModeDemo";
inline constexpr const char* modelocked = "modelocked";
inline constexpr const char* CenterLevelPlayNew = "CenterLevelPlayNew";
inline constexpr const char* CenterLevelPlayGoodnew = "CenterLevelPlayGoodnew";
inline constexpr const char* CenterLevelPlayAngel = "CenterLevelPlayAngel";

// Wallet.
inline constexpr const char* Coins = "Coins";

// Level play.
inline constexpr const char* FirstObjective = "FirstObjective";
inline constexpr const char* OnNextCheckPoint = "OnNextCheckPoint";
inline constexpr const char* requiredCoinsSucces = "requiredCoinsSucces";
inline constexpr const char* DressOne = "DressOne";
inline constexpr const char* DressTwo = "DressTwo";
inline constexpr const char* MainMenuLoadScene = "MainMenuLoadScene";
inline constexpr const char* MainGameShowPopupButtonAd = "MainGameShowPopupButtonAd";

// Shop and rewards.
inline constexpr const char* NewAppointment = "NewAppointment";
inline constexpr const char* Clothing = "Clothing";
inline constexpr const char* Fruit = "Fruit";
inline constexpr const char* Dairy = "Dairy";
// The unusual spelling is part of the key, as with Coins2kNnmber below; correcting it would lose
// sight of values already saved.
inline constexpr const char* OtherFoood = "OtherFoood";
inline constexpr const char* pill = "pill";
inline constexpr const char* FruitItemsAllBuy = "FruitItemsAllBuy";
inline constexpr const char* DairyItemsAllBuy = "DairyItemsAllBuy";
inline constexpr const char* House = "House";
inline constexpr const char* Mobile = "Mobile";
inline constexpr const char* Jewelry = "Jewelry";
inline constexpr const char* Car = "Car";
inline constexpr const char* Coins2kNnmber = "Coins2kNnmber";
inline constexpr const char* Coins4kNnmber = "Coins4kNnmber";

// Settings, timers and advertising.
inline constexpr const char* sound = "sound";
// SoundManager reads this every frame, while MainGameSound reads it once when its scene starts.
inline constexpr const char* music = "music";
inline constexpr const char* LastTime = "LastTime";
inline constexpr const char* TIMER_KEY = "TIMER_KEY";

// Readers' own defaults.
inline constexpr float kSoundDefault = 1.0f;          // sound managers, completion voices, settings
// Used with the same saved setting as kSoundDefault, so the two differ only while nothing is
// stored: ticks then start at 0 and effects at 1.
inline constexpr float kSoundDefaultForTicks = 0.0f;  // wheel tick and engine sound
inline constexpr float kMusicDefault = 1.0f;

// "MainMenuLoadScene" codes.
inline constexpr int kLoadSceneReplay = 5;
inline constexpr int kLoadSceneHome = 6;

}  // namespace momsim::keys

namespace momsim::modes {
// Must equal the saved text exactly, case included, or the trial button finds no load for the
// mode.
inline constexpr const char* NewIsComming = "NewIsComming";
inline constexpr const char* GoodNews = "GoodNews";
inline constexpr const char* Angel = "Angel";
}  // namespace momsim::modes

namespace momsim::scene_names {
inline constexpr const char* mainMenu = "mainMenu";
inline constexpr const char* MainGame = "MainGame";
inline constexpr const char* levelComplete = "levelComplete";
inline constexpr const char* splash = "splash";
}  // namespace momsim::scene_names
