/*
 * Checks AddCoins on a wallet preference: a case seeds the balance or leaves it unwritten, adds
 * one signed amount, and expects the returned and the stored balance to agree, held within
 * int32_t.
 */
#include "core/coins.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/prefs_keys.h"
#include "platform/engine.h"

namespace momsim {
namespace {

struct CoinCase {
    const char* name;
    bool stored;  // false: the wallet was never written
    int32_t start;
    int64_t amount;
    int32_t expected;
};

class CoinsTest : public ::testing::TestWithParam<CoinCase> {};

TEST_P(CoinsTest, OneReadModifyWriteThatNeverWraps) {
    const CoinCase& c = GetParam();
    Engine engine;
    if (c.stored) Prefs().WriteInt(keys::Coins, c.start);
    EXPECT_EQ(AddCoins(c.amount, CoinCause::Payout), c.expected);
    EXPECT_EQ(Prefs().ReadInt(keys::Coins), c.expected);
}

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// In StopsAtTheTop the sum would pass kMax by 1990 (kMax - 10 + 2000), so the balance must stay at
// kMax. StopsAtTheBottom mirrors it at kMin. Zero is no limit: 0 - 500 is stored as -500.
INSTANTIATE_TEST_SUITE_P(Coins, CoinsTest,
                         ::testing::Values(CoinCase{"EmptyWalletStartsAtZero", false, 0, 500, 500},
                                           CoinCase{"PayToExactlyZero", true, 2000, -2000, 0},
                                           CoinCase{"MayGoBelowZero", true, 0, -500, -500},
                                           CoinCase{"StopsAtTheTop", true, kMax - 10, 2000, kMax},
                                           CoinCase{"StopsAtTheBottom", true, kMin + 10, -2000,
                                                    kMin}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace momsim
