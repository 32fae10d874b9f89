/*
 * Plays clips on audio sources and checks, frame by frame, when they are on, how far they have got
 * and which events they leave in the trace. Time moves only through Step and RunFrames, so the
 * expected moments are worked out in frames of 1/30 s. A source has one main clip, which isPlaying
 * and playbackTime describe, and a number of one-shots, which are counted apart and obey different
 * rules on Stop. Pausing, hiding and disabling act on both.
 */
#include "platform/audio.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine.h"

namespace momsim {
namespace {

// The default step is 1/30 s, so a 0.5 s clip lasts 15 frames.
class AudioTest : public ::testing::Test {
protected:
    // The clip is named after its object, so a source called "Music" shows up in the trace with
    // the clip "Music-clip" and is told apart from one-shots.
    AudioSource& Source(const std::string& name, float clipLength = 0.5f) {
        auto& s = engine.CreateObject(name).AddComponent<AudioSource>();
        s.clip = MakeClip(name + "-clip", clipLength);
        return s;
    }
    std::vector<TraceEvent> Audio() const {
        std::vector<TraceEvent> out;
        for (const auto& e : engine.trace())
            if (e.kind == "audio") out.push_back(e);
        return out;
    }

    Engine engine;
};

TEST_F(AudioTest, MainClipEndsAfterItsLength) {
    AudioSource& s = Source("Music");
    s.Play();
    // After 14 of its 15 frames the clip is at 14/30 s and still on. The next frame brings it to
    // 0.5 s, where it ends and its time goes back to 0.
    engine.RunFrames(14);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.playbackTime(), 14.0f / 30, 1e-4);
    engine.Step();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.playbackTime(), 0);
}

TEST_F(AudioTest, LoopKeepsPlayingAndWraps) {
    AudioSource& s = Source("Music");
    s.loop = true;
    s.Play();
    // 51 frames are 1.7 s: three full rounds of 0.5 s and then 0.2 s of the fourth, which is 6/30.
    engine.RunFrames(15 * 3 + 6);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.playbackTime(), 6.0f / 30, 1e-3);
}

TEST_F(AudioTest, PlayAgainStartsFromTheTop) {
    AudioSource& s = Source("Music");
    s.Play();
    engine.RunFrames(10);
    s.Play();
    EXPECT_EQ(s.playbackTime(), 0);
    // Had the second Play not rewound the clip, it would have ended 5 frames later, at frame 15.
    // Being on 14 frames later shows the restart.
    engine.RunFrames(14);
    EXPECT_TRUE(s.isPlaying());
}

TEST_F(AudioTest, OneShotsOverlapAndOutliveStop) {
    AudioSource& s = Source("Sfx", 1.0f);
    s.Play();
    s.PlayOneShot(MakeClip("pop", 0.2f));  // 6 frames
    s.PlayOneShot(MakeClip("ding", 0.5f));
    s.PlayOneShot(MakeClip("pop", 0.2f), 0.5f);
    EXPECT_EQ(s.oneShotsPlaying(), 3u);
    s.Stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.oneShotsPlaying(), 3u);

    // The ding takes 15 frames. So three one-shots are on after 5 frames, the sixth ends both pops
    // and leaves one, and 6 + 9 = 15 ends the ding.
    engine.RunFrames(5);
    EXPECT_EQ(s.oneShotsPlaying(), 3u);
    engine.Step();
    EXPECT_EQ(s.oneShotsPlaying(), 1u);
    engine.RunFrames(9);
    EXPECT_EQ(s.oneShotsPlaying(), 0u);
}

TEST_F(AudioTest, OneShotsDoNotNeedOrCountAsTheMainClip) {
    AudioSource& s = Source("Sfx");
    s.clip = nullptr;
    // Play with no clip leaves no event behind, so the one-shot is the single audio event in the
    // trace.
    s.Play();
    s.PlayOneShot(MakeClip("pop", 1.0f));
    ASSERT_EQ(Audio().size(), 1u);
    EXPECT_EQ(Audio()[0].fields["action"], "oneshot");
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.playbackTime(), 0);
    // Stopping with only a one-shot on neither cuts it nor reports a stop.
    s.Stop();
    EXPECT_EQ(s.oneShotsPlaying(), 1u);
    for (const auto& e : Audio())
        EXPECT_NE(e.fields["action"], "stop");
}

TEST_F(AudioTest, PlaysOnTheRealClockTimesPitch) {
    AudioSource& frozen = Source("PauseMusic");
    AudioSource& fast = Source("Chipmunk");
    fast.pitch = 2;
    engine.SetTimeScale(0);
    frozen.Play();
    fast.Play();
    // At pitch 2 the 0.5 s clip needs 0.25 s, or 7.5 frames: it is on after 7 and over after 8.
    // The time scale of 0 holds back neither source, so the other one is 8/30 s in by then.
    engine.RunFrames(7);
    EXPECT_TRUE(fast.isPlaying());
    engine.Step();
    EXPECT_FALSE(fast.isPlaying());
    EXPECT_NEAR(frozen.playbackTime(), 8.0f / 30, 1e-4);
}

TEST_F(AudioTest, PauseHoldsEverythingUntilUnPause) {
    AudioSource& s = Source("Music");
    s.Play();
    s.PlayOneShot(MakeClip("pop", 0.2f));
    engine.RunFrames(3);
    s.Pause();
    EXPECT_FALSE(s.isPlaying());
    // Three frames have played 0.1 s. The 30 paused frames would outlast both clips if they
    // counted. After UnPause, 12 more frames make up the 15 of the main clip, and the pop of 6
    // frames ends on the way.
    engine.RunFrames(30);
    EXPECT_NEAR(s.playbackTime(), 0.1f, 1e-4);
    EXPECT_EQ(s.oneShotsPlaying(), 1u);
    s.UnPause();
    EXPECT_TRUE(s.isPlaying());
    engine.RunFrames(12);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.oneShotsPlaying(), 0u);
}

TEST_F(AudioTest, TraceShowsPlayOneShotAndStopWithVolumes) {
    AudioSource& s = Source("Music");
    s.volume = 0.5f;
    s.Play();
    // The traced volume is the product of the source's and the shot's: 0.5 * 0.5 = 0.25, and 0
    // once the source is muted. The second Stop finds nothing playing and adds no event, so five
    // calls make four events.
    s.PlayOneShot(MakeClip("pop"), 0.5f);
    s.mute = true;
    s.PlayOneShot(MakeClip("pop"));
    s.Stop();
    s.Stop();

    auto events = Audio();
    ASSERT_EQ(events.size(), 4u);
    struct Want {
        const char* clip;
        const char* action;
        float volume;  // < 0: no volume field
    };
    const Want want[] = {{"Music-clip", "play", 0.5f},
                         {"pop", "oneshot", 0.25f},
                         {"pop", "oneshot", 0},
                         {"Music-clip", "stop", -1}};
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& f = events[i].fields;
        EXPECT_EQ(f["path"], "Music");
        EXPECT_EQ(f["clip"], want[i].clip);
        EXPECT_EQ(f["action"], want[i].action);
        if (want[i].volume < 0)
            EXPECT_FALSE(f.contains("volume"));
        else
            EXPECT_FLOAT_EQ(f["volume"].get<float>(), want[i].volume);
    }
}

struct SilentCase {
    const char* name;
    std::function<void(AudioSource&, GameObject& parent)> setup;
};

class AudioSilent : public ::testing::TestWithParam<SilentCase> {};

TEST_P(AudioSilent, UnreachableSourceNeitherPlaysNorAdvances) {
    Engine engine;
    GameObject& parent = engine.CreateObject("Room");
    auto& s = engine.CreateObject("Radio", &parent).AddComponent<AudioSource>();
    s.clip = MakeClip("song", 0.5f);
    // The source is put out of reach before Play is called. The five frames that follow would show
    // a start that was merely delayed.
    GetParam().setup(s, parent);

    s.Play();
    s.PlayOneShot(MakeClip("pop"));
    engine.RunFrames(5);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.oneShotsPlaying(), 0u);
    EXPECT_EQ(s.playbackTime(), 0);
    for (const auto& e : engine.trace())
        EXPECT_NE(e.kind, "audio");
}

INSTANTIATE_TEST_SUITE_P(
    Audio, AudioSilent,
    ::testing::Values(
        SilentCase{"SelfInactive",
                   [](AudioSource& s, GameObject&) { s.gameObject().SetActive(false); }},
        SilentCase{"ParentInactive", [](AudioSource&, GameObject& p) { p.SetActive(false); }},
        SilentCase{"Disabled", [](AudioSource& s, GameObject&) { s.SetEnabled(false); }}),

    [](const ::testing::TestParamInfo<SilentCase>& info) { return std::string(info.param.name); });

TEST_F(AudioTest, HidingAPlayingSourceStopsItAndItStaysStopped) {
    AudioSource& s = Source("Radio");
    s.loop = true;
    s.Play();
    s.PlayOneShot(MakeClip("pop"));
    engine.RunFrames(3);
    s.gameObject().SetActive(false);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.oneShotsPlaying(), 0u);
    s.gameObject().SetActive(true);
    // The clip loops, so if showing the object resumed it, it would still be on after these
    // frames.
    engine.RunFrames(3);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.playbackTime(), 0);
}

TEST_F(AudioTest, PlayOnAwakeStartsWhenEnabled) {
    AudioSource* source = nullptr;
    engine.RegisterScene("Kitchen", [&] {
        source = &Engine::Get().CreateObject("Radio").AddComponent<AudioSource>();
        // The clip and playOnAwake are set after AddComponent, which works because the components
        // of a scene build wake when the builder has returned. No frame runs in this test, so the
        // changes of isPlaying come from the load and from SetEnabled themselves.
        source->clip = MakeClip("jingle", 0.5f);
        source->playOnAwake = true;
    });
    ASSERT_TRUE(engine.LoadSceneNow("Kitchen"));
    EXPECT_TRUE(source->isPlaying());
    source->SetEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    source->SetEnabled(true);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->playbackTime(), 0);
}

}  // namespace
}  // namespace momsim
