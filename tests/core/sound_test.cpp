/*
 * Runs the sound, music and game-voice components in a fresh engine for each test and judges them
 * by the state of their sources and by the "audio" events in the engine trace. Builder functions
 * make the managers with tagged clip names, and SoundTestBase loads them in the menu scene. From
 * there they outlive later scene loads, while MainGameSound goes with its game scene. The earlier
 * tests cover saved volumes, effects that cut one another, one-shots, footsteps and duplicates;
 * the later ones cover how start, pause and resume change mute on the managers' sources and on the
 * voices.
 */
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/main_game_sound.h"
#include "core/music_manager.h"
#include "core/prefs_keys.h"
#include "core/sound_manager.h"
#include "platform/engine.h"

namespace momsim {
namespace {

// The "audio" trace events of one action, in order.
std::vector<TraceEvent> AudioEvents(const Engine& engine, const std::string& action) {
    // Collects copies, so a result stays as it was while the engine goes on adding events; a test
    // that wants newer events has to call again.
    std::vector<TraceEvent> out;
    for (const auto& e : engine.trace())
        if (e.kind == "audio" && e.fields["action"] == action) out.push_back(e);
    return out;
}

// Managers as a scene holds them: root objects with their sources on child objects. `tag`
// prefixes the clip names, so a test can tell two managers' clips apart.
SoundManager& AddSoundManager(const std::string& tag) {
    GameObject& root = Engine::Get().CreateObject("SoundManager");
    // Effects and footsteps get a source each, so that changing the clip or mute of one leaves the
    // other as it is.
    GameObject& effects = Engine::Get().CreateObject("Effects", &root);
    GameObject& steps = Engine::Get().CreateObject("Footsteps", &root);
    auto& manager = root.AddComponent<SoundManager>();
    manager.audiosource = &effects.AddComponent<AudioSource>();
    auto& footsteps = steps.AddComponent<AudioSource>();
    footsteps.loop = true;
    manager.audiosourceFootStep = &footsteps;
    // The lengths matter to tests that count frames: the 0.2 s click must be over within 10
    // frames, while the 3 s jingle must still be playing after 40.
    manager.ButtonSound = MakeClip(tag + "click", 0.2f);
    manager.LevelComp = MakeClip(tag + "jingle", 3);
    manager.ItempickSound = MakeClip(tag + "pick", 0.5f);
    manager.FootStepSounds = MakeClip(tag + "steps", 0.6f);
    manager.Checkpoints = MakeClip(tag + "checkpoint", 1);
    manager.ObjectiveSound = MakeClip(tag + "objective", 1);
    return manager;
}

MusicManager& AddMusicManager(const std::string& tag) {
    GameObject& root = Engine::Get().CreateObject("MusicManager");
    auto& manager = root.AddComponent<MusicManager>();
    auto& source = root.AddComponent<AudioSource>();
    // The theme sits on the source with playOnAwake set, so it starts with the scene and no test
    // has to start it.
    source.clip = MakeClip(tag + "theme", 60);
    source.loop = true;
    source.playOnAwake = true;
    manager.MenuMusic = source.clip;
    manager.audiosource = &source;
    return manager;
}

// Each test runs in its own engine and loads its scenes the way the game does, so the
// managers wake after their fields are set, as in a scene.
class SoundTestBase : public ::testing::Test {
protected:
    Engine engine;

    // The build function runs inside LoadSceneNow, so the Refs it assigns can be read as soon as
    // Load returns, before any frame has run.
    void Load(const std::string& scene, std::function<void()> build) {
        engine.RegisterScene(scene, std::move(build));
        ASSERT_TRUE(engine.LoadSceneNow(scene));
    }

    // The menu scene with both persistent managers.
    void LoadMenu(const std::string& tag = "menu-") {
        Load(scene_names::mainMenu, [this, tag] {
            sound = &AddSoundManager(tag);
            music = &AddMusicManager(tag);
        });
    }

    // These name the managers built last. A second build overwrites them, even when its managers
    // are then removed as duplicates.
    Ref<SoundManager> sound;
    Ref<MusicManager> music;
};

class SoundManagerTest : public SoundTestBase {};

// The optionals keep a setting that was never written apart from one written as 0: the first plays
// at full volume, the second in silence.
struct VolumeCase {
    const char* name;
    std::optional<float> sound, music;  // nullopt: never written
    float effects, musicVolume;
};

class SoundManagerVolume : public SoundTestBase,
                           public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(SoundManagerVolume, AppliesSavedVolumesEveryFrameWithoutMuting) {
    const VolumeCase& c = GetParam();
    if (c.sound) engine.prefs().WriteFloat(keys::sound, *c.sound);
    if (c.music) engine.prefs().WriteFloat(keys::music, *c.music);
    LoadMenu();
    // Footsteps do not start with the scene, so they are started here for the check that a source
    // at volume 0 goes on playing.
    sound->FootStepSound();
    engine.Step();

    EXPECT_FLOAT_EQ(sound->audiosource->volume, c.effects);
    EXPECT_FLOAT_EQ(sound->audiosourceFootStep->volume, c.effects);
    EXPECT_FLOAT_EQ(music->audiosource->volume, c.musicVolume);
    // Silenced by volume alone: nothing is muted and everything goes on playing.
    EXPECT_FALSE(sound->audiosource->mute);
    EXPECT_FALSE(sound->audiosourceFootStep->mute);
    EXPECT_FALSE(music->audiosource->mute);
    EXPECT_TRUE(sound->audiosourceFootStep->isPlaying());
    EXPECT_TRUE(music->audiosource->isPlaying());
}

// The two cases with a single zero show that the settings stay apart: the sound setting drives
// both sources of SoundManager, the music setting the theme alone.
INSTANTIATE_TEST_SUITE_P(
    SoundManager, SoundManagerVolume,
    ::testing::Values(VolumeCase{"NeverWritten", std::nullopt, std::nullopt, 1.0f, 1.0f},
                      VolumeCase{"BothZero", 0.0f, 0.0f, 0.0f, 0.0f},
                      VolumeCase{"SoundZeroOnly", 0.0f, std::nullopt, 0.0f, 1.0f},
                      VolumeCase{"MusicZeroOnly", std::nullopt, 0.0f, 1.0f, 0.0f},
                      VolumeCase{"Partial", 0.25f, 0.75f, 0.25f, 0.75f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundManagerTest, SettingChangeIsHeardInTheNextFrame) {
    LoadMenu();
    engine.Step();
    // Makes sure the volume was 1 before the change, so that the 0 below is the new setting at
    // work.
    ASSERT_FLOAT_EQ(sound->audiosource->volume, 1.0f);

    engine.prefs().WriteFloat(keys::sound, 0.0f);
    engine.prefs().WriteFloat(keys::music, 0.0f);
    engine.Step();
    EXPECT_FLOAT_EQ(sound->audiosource->volume, 0.0f);
    EXPECT_FLOAT_EQ(music->audiosource->volume, 0.0f);

    sound->PlayButtonSound();
    auto plays = AudioEvents(engine, "play");
    ASSERT_FALSE(plays.empty());
    EXPECT_EQ(plays.back().fields["clip"], "menu-click");
    // An effect at volume 0 is still played and traced, with the volume it was played at, rather
    // than skipped.
    EXPECT_EQ(plays.back().fields["volume"], 0.0);
    EXPECT_TRUE(sound->audiosource->isPlaying());
}

// With the settings unchanged, a source the managers were given since, or a volume set on
// theirs by someone else, still takes the saved volume on the next frame.
TEST_F(SoundManagerTest, SourcesTakeTheSavedVolumeEachFrameWithSettingsUnchanged) {
    engine.prefs().WriteFloat(keys::sound, 0.25f);
    engine.prefs().WriteFloat(keys::music, 0.5f);
    LoadMenu();
    engine.Step();

    GameObject& spare = engine.CreateObject("Spare");
    AudioSource& effects = spare.AddComponent<AudioSource>();
    AudioSource& theme = spare.AddComponent<AudioSource>();
    sound->audiosource = &effects;
    music->audiosource = &theme;
    sound->audiosourceFootStep->volume = 1.0f;
    // Both settings are the same as at the previous Step. A manager that wrote volumes only when a
    // setting changed would miss the two new sources and the footsteps volume raised by hand.
    engine.Step();
    EXPECT_FLOAT_EQ(effects.volume, 0.25f);
    EXPECT_FLOAT_EQ(sound->audiosourceFootStep->volume, 0.25f);
    EXPECT_FLOAT_EQ(theme.volume, 0.5f);
}

TEST_F(SoundManagerTest, EachEffectPlaysItsClipOnTheSharedSourceCuttingThePrevious) {
    LoadMenu();
    struct EffectCase {
        // The four effects share one signature, so a method pointer lets a single loop run them in
        // turn, each cutting the one before it.
        void (SoundManager::*play)();
        const char* clip;
    };
    const EffectCase effects[] = {
        {&SoundManager::PlayLevlCompSound, "menu-jingle"},
        {&SoundManager::PlayButtonSound, "menu-click"},
        {&SoundManager::ObjectiveSoundButtonSound, "menu-objective"},
        {&SoundManager::ItempickButtonSound, "menu-pick"},
    };
    for (const EffectCase& e : effects) {
        SCOPED_TRACE(e.clip);
        // Lets the previous effect play on for a frame, so that a playback time of zero below can
        // only mean a fresh start.
        engine.Step();
        ((*sound).*e.play)();
        AudioSource& source = *sound->audiosource;
        ASSERT_TRUE(source.clip);
        EXPECT_EQ(source.clip->name, e.clip);
        EXPECT_TRUE(source.isPlaying());
        EXPECT_FLOAT_EQ(source.playbackTime(), 0.0f);  // from the start
        EXPECT_EQ(source.oneShotsPlaying(), 0u);       // nothing left overlapping
    }
}

TEST_F(SoundManagerTest, ClickDuringJingleCutsItAndASecondClickRestartsTheFirst) {
    LoadMenu();
    AudioSource& source = *sound->audiosource;
    sound->PlayLevlCompSound();
    engine.RunFrames(10);
    ASSERT_TRUE(source.isPlaying());

    sound->PlayButtonSound();
    EXPECT_EQ(source.clip->name, "menu-click");
    engine.RunFrames(3);
    // The click must have moved on from its start here; otherwise the zero after the second click
    // would prove nothing.
    ASSERT_GT(source.playbackTime(), 0.0f);
    sound->PlayButtonSound();
    EXPECT_FLOAT_EQ(source.playbackTime(), 0.0f);
    EXPECT_EQ(source.oneShotsPlaying(), 0u);

    // Once the click is over, the cut jingle does not come back.
    engine.RunFrames(10);
    EXPECT_FALSE(source.isPlaying());
}

// One-shots are counted apart from the source's main clip. A checkpoint clears the main clip and
// adds a one-shot, while a button sound replaces the main clip and leaves the one-shots running.
TEST_F(SoundManagerTest, CheckpointOneShotIsNotCutByFollowingEffects) {
    LoadMenu();
    AudioSource& source = *sound->audiosource;
    sound->PlayLevlCompSound();
    engine.Step();

    sound->CheckpointSound();
    EXPECT_FALSE(source.clip);  // the checkpoint clears the effect that was on
    EXPECT_EQ(source.oneShotsPlaying(), 1u);
    engine.Step();
    // isPlaying() speaks of the main clip alone: the one-shot begun a frame ago is still sounding,
    // as the count of 2 below shows.
    EXPECT_FALSE(source.isPlaying());

    sound->CheckpointSound();  // one-shots overlap one another
    sound->PlayButtonSound();
    sound->PlayButtonSound();
    // One from each checkpoint call. The two button sounds add none, since they play as the main
    // clip.
    EXPECT_EQ(source.oneShotsPlaying(), 2u);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(AudioEvents(engine, "oneshot").back().fields["clip"], "menu-checkpoint");

    engine.RunFrames(45);  // past the one-second checkpoint
    EXPECT_EQ(source.oneShotsPlaying(), 0u);
}

TEST_F(SoundManagerTest, EffectWithoutClipPlaysNothingButStillCutsThePrevious) {
    Load(scene_names::mainMenu, [this] {
        sound = &AddSoundManager("menu-");
        // Cleared inside the build function, after the helper has set them, so the manager wakes
        // without these two clips.
        sound->ButtonSound = nullptr;
        sound->Checkpoints = nullptr;
    });
    sound->PlayLevlCompSound();
    engine.Step();
    sound->PlayButtonSound();
    sound->CheckpointSound();
    engine.Step();
    EXPECT_FALSE(sound->audiosource->isPlaying());
    // No music manager is loaded in this test, so the count takes in the sound manager's events
    // alone.
    EXPECT_EQ(AudioEvents(engine, "play").size(), 1u);  // the jingle only
    EXPECT_TRUE(AudioEvents(engine, "oneshot").empty());
}

TEST_F(SoundManagerTest, FootstepsStartAndStopOnTheirOwnSource) {
    LoadMenu();
    AudioSource& steps = *sound->audiosourceFootStep;
    sound->PlayLevlCompSound();
    sound->FootStepSound();
    ASSERT_TRUE(steps.clip);
    EXPECT_EQ(steps.clip->name, "menu-steps");
    engine.RunFrames(40);  // the scene's loop keeps it going past the clip's length
    EXPECT_TRUE(steps.isPlaying());
    EXPECT_EQ(sound->audiosource->clip->name, "menu-jingle");

    sound->FootStepSoundStop();
    EXPECT_FALSE(steps.isPlaying());
    // Stopping footsteps keeps their clip on the source, unlike a checkpoint, which clears the
    // effect's clip.
    ASSERT_TRUE(steps.clip);
    EXPECT_EQ(steps.clip->name, "menu-steps");
    // The jingle lasts 3 s and was started before the 40 frames, so it is still on unless stopping
    // the footsteps cut it as well.
    EXPECT_TRUE(sound->audiosource->isPlaying());
}

TEST_F(SoundManagerTest, MuteSoundAudioMutesEffectsAndReappliesVolumeAtOnce) {
    LoadMenu();
    engine.Step();
    // No frame is stepped after this write, so the 0.3 seen below must come from MuteSoundAudio
    // itself and not from the per-frame update.
    engine.prefs().WriteFloat(keys::sound, 0.3f);

    sound->MuteSoundAudio(true);
    EXPECT_TRUE(sound->audiosource->mute);
    EXPECT_FLOAT_EQ(sound->audiosource->volume, 0.3f);
    // The call reaches the effects source alone. A pause in the game scene is different: it mutes
    // the footsteps too.
    EXPECT_FALSE(sound->audiosourceFootStep->mute);

    sound->MuteSoundAudio(false);
    EXPECT_FALSE(sound->audiosource->mute);
}

TEST_F(SoundManagerTest, DuplicateManagersOfALaterSceneGoBeforeTheirFirstFrame) {
    LoadMenu("first-");
    engine.Step();
    // Kept aside because the next scene's build function points `sound` and `music` at the second
    // pair.
    Ref<SoundManager> firstSound = sound;
    Ref<MusicManager> firstMusic = music;

    Load(scene_names::MainGame, [this] {
        sound = &AddSoundManager("second-");
        music = &AddMusicManager("second-");
    });
    EXPECT_FALSE(sound);  // gone before any frame of the new scene
    EXPECT_FALSE(music);
    // Both pairs were built as root objects with the same names, so finding the first pair's
    // objects by path shows which ones remain.
    EXPECT_EQ(engine.FindByPath("SoundManager"), &firstSound->gameObject());
    EXPECT_EQ(engine.FindByPath("MusicManager"), &firstMusic->gameObject());
    EXPECT_TRUE(SoundManager::instance == firstSound);
    EXPECT_TRUE(MusicManager::instance == firstMusic);

    engine.Step();
    SoundManager::instance->PlayButtonSound();
    EXPECT_EQ(AudioEvents(engine, "play").back().fields["clip"], "first-click");
    EXPECT_TRUE(MusicManager::instance->audiosource->isPlaying());
    // The second theme is set to play on awake, so it would be in the trace had its source ever
    // started. Going through all play events rules out even a start that was cut at once.
    for (const auto& e : AudioEvents(engine, "play"))
        EXPECT_NE(e.fields["clip"], "second-theme");
}

// The game scene's voices: two muted and unmuted, one switched off and on.
struct GameScene {
    Ref<MainGameSound> game;
    Ref<AudioSource> talking, silent, narration;

    void Build() {
        GameObject& root = Engine::Get().CreateObject("MainGameSound");
        auto& component = root.AddComponent<MainGameSound>();
        talking = &Voice(root, "Talking", true);
        silent = &Voice(root, "Silent", false);
        narration = &Voice(root, "Narration", true);
        // The list a source is in decides its treatment: pause mutes those in Voice, which play on
        // unheard, and disables those in VoiceAudioSource, which stops them.
        component.Voice = {talking, silent};
        component.VoiceAudioSource = {narration};
        game = &component;
    }

    static AudioSource& Voice(GameObject& root, const std::string& name, bool playing) {
        auto& source = Engine::Get().CreateObject(name, &root).AddComponent<AudioSource>();
        source.clip = MakeClip(name, 2);
        source.loop = true;
        // A voice built with false has a clip but does not start with the scene; "Silent" gives
        // the tests a source that is idle at resume.
        source.playOnAwake = playing;
        return source;
    }
};

class MainGameSoundTest : public SoundTestBase {
protected:
    GameScene scene;

    // The Step is part of loading here, because MainGameSound takes its Instance and sets up its
    // voices in the first frame. A test that needs the state before that calls Load itself.
    void LoadGame() {
        Load(scene_names::MainGame, [this] { scene.Build(); });
        engine.Step();
    }
};

TEST_F(MainGameSoundTest, PauseMutesEverythingAndResumeBringsBackOnlyWhatPlays) {
    LoadMenu();
    LoadGame();
    AudioSource& effects = *sound->audiosource;
    AudioSource& steps = *sound->audiosourceFootStep;
    AudioSource& theme = *music->audiosource;

    // Three kinds of source react here: the Voice list, the VoiceAudioSource list, and the sources
    // of the two managers, which were loaded with the menu and live on in this scene.
    scene.game->ON_Pause();
    EXPECT_FALSE(scene.narration->enabled());
    EXPECT_FALSE(scene.narration->isPlaying());
    EXPECT_TRUE(scene.talking->mute);
    EXPECT_TRUE(scene.talking->isPlaying());  // muted, not stopped
    EXPECT_TRUE(scene.silent->mute);
    EXPECT_TRUE(effects.mute);
    EXPECT_TRUE(steps.mute);
    EXPECT_TRUE(theme.mute);
    engine.RunFrames(5);
    EXPECT_TRUE(effects.mute);  // the per-frame volume rule leaves mute alone

    scene.game->ON_Resume();
    EXPECT_TRUE(scene.narration->enabled());
    // Resume unmutes a voice by whether it is playing. "Talking" went on playing while muted, so
    // it is heard again; "Silent" was idle and keeps its mute.
    EXPECT_FALSE(scene.talking->mute);
    EXPECT_TRUE(scene.silent->mute);
    // Nothing was played on the effects source in this test, yet it is unmuted: the condition that
    // a source must be playing holds for the Voice list, not for the managers' sources.
    EXPECT_FALSE(effects.mute);
    EXPECT_FALSE(steps.mute);
    EXPECT_FALSE(theme.mute);

    // The voice that was silent at resume stays muted when it starts later.
    scene.silent->Play();
    EXPECT_TRUE(scene.silent->isPlaying());
    EXPECT_TRUE(scene.silent->mute);
    auto plays = AudioEvents(engine, "play");
    EXPECT_EQ(plays.back().fields["clip"], "Silent");
    // The zero comes from the mute, as nothing in this test sets a volume to 0: the trace gives
    // the volume as heard.
    EXPECT_EQ(plays.back().fields["volume"], 0.0);
}

TEST_F(MainGameSoundTest, StartSetsVoiceVolumesOnceAndUnmutesEverything) {
    engine.prefs().WriteFloat(keys::sound, 0.4f);
    LoadMenu();
    // The managers survive the scene load with their sources as they are, so this mute would last
    // into the new game unless its start cleared it.
    sound->audiosource->mute = true;  // as a pause left it
    music->audiosource->mute = true;
    Load(scene_names::MainGame, [this] {
        scene.Build();
        // Muted during the build, so that the check after the first frame shows the start unmuting
        // voices as well as the managers' sources.
        scene.talking->mute = true;
    });
    EXPECT_FALSE(MainGameSound::Instance);  // taken at start, before the first frame
    engine.Step();
    EXPECT_TRUE(MainGameSound::Instance == scene.game);

    for (const auto& source : {scene.talking, scene.silent, scene.narration})
        EXPECT_FLOAT_EQ(source->volume, 0.4f);
    EXPECT_FALSE(scene.talking->mute);
    EXPECT_FALSE(sound->audiosource->mute);
    EXPECT_FALSE(music->audiosource->mute);

    engine.prefs().WriteFloat(keys::sound, 0.9f);
    engine.RunFrames(3);
    // The voices took the setting at start and keep 0.4, while the manager reads it again each
    // frame and follows to 0.9. A change made during a game thus reaches the effects but not
    // voices already set up.
    EXPECT_FLOAT_EQ(scene.talking->volume, 0.4f);
    EXPECT_FLOAT_EQ(sound->audiosource->volume, 0.9f);
}

TEST_F(MainGameSoundTest, InstanceGoesWithItsSceneAndTheNextGameSceneTakesIt) {
    LoadMenu();
    LoadGame();
    Ref<MainGameSound> first = scene.game;
    ASSERT_TRUE(MainGameSound::Instance == first);

    // Leaving from the pause panel: resume first, then the menu.
    scene.game->ON_Pause();
    scene.game->ON_Resume();
    // An empty scene stands in for the menu: the game's objects go, the managers stay, and
    // Instance must already be empty before a frame runs.
    Load("menuAgain", [] {});
    EXPECT_FALSE(MainGameSound::Instance);
    engine.Step();
    EXPECT_FALSE(sound->audiosource->mute);
    EXPECT_FALSE(music->audiosource->mute);

    Load("gameAgain", [this] { scene.Build(); });
    engine.Step();
    EXPECT_TRUE(MainGameSound::Instance);
    EXPECT_TRUE(MainGameSound::Instance == scene.game);
    // The old component stays gone; the new scene's Instance is a different object, not the first
    // one brought back.
    EXPECT_FALSE(first);
}

TEST_F(MainGameSoundTest, WorksWithoutManagersOrWithALostVoice) {
    LoadGame();
    // Puts an empty entry in Voice, and the next line leaves VoiceAudioSource with a Ref to a
    // destroyed object. Pause and resume must pass over both, and do without either manager, since
    // the menu scene was never loaded.
    scene.game->Voice.push_back(nullptr);
    Engine::Get().Destroy(scene.narration->gameObject());
    scene.game->ON_Pause();
    EXPECT_TRUE(scene.talking->mute);
    scene.game->ON_Resume();
    EXPECT_FALSE(scene.talking->mute);
}

}  // namespace
}  // namespace momsim
