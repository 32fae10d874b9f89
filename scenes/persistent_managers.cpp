/*
 * Builds the root objects for ads, sound, music and pop-ups, skipping those whose class already
 * has an instance. The builders share one path: make the root, add the manager component, then
 * fill its fields with clips, audio sources or child objects. Where a layout is applied, it comes
 * after the children have been made.
 */
#include "scenes/persistent_managers.h"

#include "ads/ads_inapp_manager.h"
#include "ads/firebase_rc.h"
#include "core/music_manager.h"
#include "core/pop_up_manager.h"
#include "core/sound_manager.h"
#include "platform/audio.h"
#include "scenes/layouts.h"
#include "scenes/reward_wiring.h"
#include "scenes/scene_kit.h"

namespace momsim::scenes {

using namespace kit;

namespace {

// Puts the source on a child named after the field it fills, so one manager can own several
// sources with separate clips and loop settings.
AudioSource& Source(GameObject& parent, const std::string& field) {
    return Child(parent, field).AddComponent<AudioSource>();
}

void BuildAdsInappManager() {
    GameObject& root = Root("AdsInappManager");
    auto& ads = root.AddComponent<AdsInappManager>();
    // The remote config component shares the ads root, so the two live and die together.
    ads.FRC = &root.AddComponent<FirebaseRC>();
    WireRewards(ads);
    // Notices and covers are hidden until the facade brings them up.
    ads.LoadingAdPanel = &Child(root, "LoadingAdPanel", false);
    ads.NoAdAvailablePanel = &Child(root, "NoAdAvailablePanel", false);
    AddText(Child(*ads.NoAdAvailablePanel, "Message"), "No ad available right now.");
    GameObject& strip = Child(root, "BannerBackImage", false);
    strip.AddComponent<RectTransform>();
    strip.AddComponent<Image>();
    ads.BannerBackImage = &strip;
    ads.noInternetNotification = &Child(root, "noInternetNotification", false);
    AddText(Child(*ads.noInternetNotification, "Message"), "No internet connection.");
    LayOutAdNotices(root);
}

void BuildSoundManager() {
    GameObject& root = Root("SoundManager");
    auto& sound = root.AddComponent<SoundManager>();
    sound.ButtonSound = MakeClip("ButtonClick", 0.2f);
    sound.LevelComp = MakeClip("LevelComplete", 3.0f);
    sound.ItempickSound = MakeClip("ItemPick", 0.6f);
    sound.FootStepSounds = MakeClip("FootSteps", 1.2f);
    sound.Checkpoints = MakeClip("Checkpoint", 0.8f);
    sound.ObjectiveSound = MakeClip("NewObjective", 1.0f);
    sound.audiosource = &Source(root, "audiosource");
    AudioSource& steps = Source(root, "audiosourceFootStep");
    // Footsteps get a looping source of their own, so they can run on while other sounds use the
    // first source, and looping never spreads to those.
    steps.loop = true;
    sound.audiosourceFootStep = &steps;
}

void BuildMusicManager() {
    GameObject& root = Root("MusicManager");
    auto& music = root.AddComponent<MusicManager>();
    music.MenuMusic = MakeClip("MenuMusic", 95.0f);
    AudioSource& source = Source(root, "audiosource");
    // With the clip, loop and playOnAwake set here, the menu track starts and repeats by itself,
    // with no call to play it.
    source.clip = music.MenuMusic;
    source.loop = true;
    source.playOnAwake = true;
    music.audiosource = &source;
}

void BuildPopUpManager() {
    GameObject& root = Root("PopUpManager");
    auto& popUp = root.AddComponent<PopUpManager>();
    Ref<PopUpManager> self = popUp;
    GameObject& box = Child(root, "popUpContainer");
    // The hidden box holds both the backdrop and the card. The card is a sibling of `bg` and has
    // its own tween, so it can move without dragging the backdrop along.
    popUp.popUpContainer = &AddPanel(box, false);
    popUp.popUpContainerAnimation = &AddPopTween(box);
    GameObject& bg = Child(box, "bg");
    bg.AddComponent<Image>().alpha = 0.7f;
    popUp.bg = &bg;
    GameObject& container = Child(box, "container");
    AddPopTween(container, 0.25f);
    popUp.container = &container;
    popUp.headingText = &AddText(Child(container, "headingText"));
    popUp.messageText = &AddText(Child(container, "messageText"));
    GameObject& ok = Child(container, "okButton");
    BindButton(ok, "OkBtn", self, &PopUpManager::OkBtn);
    popUp.okButton = &ok;
    GameObject& tryButton = Child(container, "PlayTry");
    BindButton(tryButton, "Oktrybtn", self, &PopUpManager::Oktrybtn);
    popUp.PlayTry = &tryButton;
    LayOutSharedPopup(root);
}

}  // namespace

void BuildPersistentManagers() {
    // A manager alive from an earlier scene stays; a copy built beside it would only find it on
    // waking and take itself away again.
    if (!AdsInappManager::instance) BuildAdsInappManager();
    // The managers are tested one by one, so if a single one is gone, it alone is rebuilt.
    if (!SoundManager::instance) BuildSoundManager();
    if (!MusicManager::instance) BuildMusicManager();
    if (!PopUpManager::instance) BuildPopUpManager();
}

}  // namespace momsim::scenes
