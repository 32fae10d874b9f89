/*
 * Checks that an engine keeps a separate random sequence for each purpose string, fixed by the
 * engine's seed. The tests draw through Engine::Stream, compare whole runs of draws, and then look
 * at the range limits and at the trace entry a draw leaves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine.h"
#include "platform/random_stream.h"

namespace momsim {
namespace {

std::vector<int> Draws(Engine& engine, const char* purpose, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(engine.Stream(purpose).Range(0, 1000));
    return out;
}

// The second engine mixes other draws between the wheel draws, from another stream and from the
// engine's own RandomRange. A single shared generator would shift the wheel's sequence and break
// the equality.
TEST(RandomStream, APurposeKeepsItsDrawsWhateverOthersDraw) {
    std::vector<int> alone, mixed;
    {
        Engine engine;
        engine.Seed(42);
        alone = Draws(engine, "wheel", 20);
    }
    {
        Engine engine;
        engine.Seed(42);
        for (int i = 0; i < 20; ++i) {
            engine.Stream("lights").Range(10, 30);
            engine.RandomRange(0, 5);
            mixed.push_back(engine.Stream("wheel").Range(0, 1000));
        }
    }
    EXPECT_EQ(alone, mixed);
}

TEST(RandomStream, SeedDecidesAndReseedsStreamsAlreadyInUse) {
    Engine engine;
    engine.Seed(7);
    const auto first = Draws(engine, "wheel", 10);
    engine.Seed(8);
    const auto other = Draws(engine, "wheel", 10);
    engine.Seed(7);
    EXPECT_EQ(Draws(engine, "wheel", 10), first);
    EXPECT_NE(other, first);
    EXPECT_NE(Draws(engine, "tips", 10), Draws(engine, "wheel", 10));
}

// The upper bound is exclusive, so Range(0, 12) ends at 11. With 2000 draws over twelve values,
// missing either end by chance is practically impossible.
TEST(RandomStream, StaysInRangeAndReachesBothEnds) {
    Engine engine;
    bool low = false, high = false;
    for (int i = 0; i < 2000; ++i) {
        const int v = engine.Stream("wheel").Range(0, 12);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 12);
        low |= v == 0;
        high |= v == 11;
    }
    EXPECT_TRUE(low && high);
    // An empty or reversed range gives back its lower bound.
    EXPECT_EQ(engine.Stream("wheel").Range(5, 5), 5);
    EXPECT_EQ(engine.Stream("wheel").Range(5, 2), 5);
    EXPECT_EQ(engine.Stream("wheel").Range(-3, -2), -3);
}

TEST(RandomStream, EveryDrawIsInTheTrace) {
    Engine engine;
    const int v = engine.Stream("wheel").Range(0, 12);
    ASSERT_FALSE(engine.trace().empty());
    const TraceEvent& e = engine.trace().back();
    EXPECT_EQ(e.kind, "random");
    EXPECT_EQ(e.fields["purpose"], "wheel");
    EXPECT_EQ(e.fields["value"], v);
    EXPECT_EQ(e.fields["min"], 0);
    EXPECT_EQ(e.fields["max"], 12);
}

}  // namespace
}  // namespace momsim
