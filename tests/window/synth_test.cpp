#include "window/synth.h"

#include <cmath>

#include <gtest/gtest.h>

namespace momsim::sound {
namespace {

// The clip names the game's scenes play, and the sound each should make.
struct ClipCase {
    const char* clip;
    Voice voice;
};

class ClipSounds : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipSounds, EachClipIsHeardAndLoopsJoinCleanly) {
    const ClipCase& c = GetParam();
    EXPECT_EQ(VoiceFor(c.clip), c.voice);
    std::vector<float> s = Synthesise(c.clip);
    ASSERT_FALSE(s.empty());
    float peak = 0;
    for (float v : s) {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(peak, 0.02f) << "silent";
    EXPECT_LT(peak, 1.0f) << "clips before the mix";
    // The last samples fade out, so a looping clip does not click where it starts over.
    EXPECT_LT(std::fabs(s.back()), 0.02f);
}

INSTANTIATE_TEST_SUITE_P(
    Sound, ClipSounds,
    ::testing::Values(ClipCase{"ButtonClick", Voice::Click}, ClipCase{"ItemPick", Voice::Pop},
                      ClipCase{"NewObjective", Voice::Chime}, ClipCase{"Checkpoint", Voice::Chime},
                      ClipCase{"LevelComplete", Voice::Fanfare},
                      ClipCase{"FootSteps", Voice::Footsteps}, ClipCase{"MenuMusic", Voice::Music},
                      ClipCase{"HouseAmbience", Voice::Ambience},
                      ClipCase{"JohnVoice", Voice::Murmur}, ClipCase{"bedWakeUp", Voice::Blip}),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.clip); });

}  // namespace
}  // namespace momsim::sound
