#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

#include "app/game_registry.h"
#include "app/scenario_runner.h"

namespace momsim {
namespace {

struct GrantCase {
    const char* name;
    const char* line;
    int code;
    const char* says;  // in the error output, or empty
};

// gtest picks this up by argument-dependent lookup; without it a failing case would be shown as
// raw bytes.
void PrintTo(const GrantCase& c, std::ostream* os) {
    *os << c.name;
}

class GrantTest : public ::testing::TestWithParam<GrantCase> {};

// Over the real game, since `grant` reaches the advert facade the scenes build.
TEST_P(GrantTest, RefusesWhatNoAdvertCouldGrant) {
    const GrantCase& c = GetParam();
    RunnerOptions options;
    ConfigureRunner(options);
    options.quiet = true;
    std::ostringstream out, err;
    ScenarioRunner runner(options, out, err);
    const int code = runner.RunText("t.scn", std::string("start MainGame\n") + c.line + "\n");
    EXPECT_EQ(code, c.code) << err.str();
    // An empty `says` is found at position 0 of any text, so such a row rests on its exit code.
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
}

// Keys are matched by case: `coins2k` is refused as unknown, and the row with `lots` spells the
// key right so that the number is at fault.
INSTANTIATE_TEST_SUITE_P(Cases, GrantTest,
                         ::testing::Values(GrantCase{"no_key", "grant", kExitMalformed,
                                                     "t.scn:2: error: usage"},
                                           GrantCase{"unknown_key", "grant coins2k", kExitMalformed,
                                                     "t.scn:2: error: no reward key \"coins2k\""},
                                           GrantCase{"argument_not_a_number", "grant Coins2k lots",
                                                     kExitMalformed, "t.scn:2: error: "},
                                           GrantCase{"too_many_words", "grant Coins2k 1 2",
                                                     kExitMalformed, "t.scn:2: error: usage"},
                                           GrantCase{"known_key", "grant Coins4k 3", 0, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace momsim
