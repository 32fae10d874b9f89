#pragma once

#include <cstdint>

namespace momsim {

// Why the wallet moves. Every change names one, and the trace carries it, so a change of the
// balance that no game path made shows up.
enum class CoinCause {
    Purchase,  // a bought item or appointment, taken only when the balance covers it
    Charge,    // a fee taken whatever the balance, so it may leave the wallet below zero
    Payout,    // a completed level or a prize of the wheel
    Reward,    // a rewarded advert watched to the end
    Sale,      // an asset sold
};
const char* CoinCauseName(CoinCause cause);

// Adds to (or, with a negative amount, takes from) the saved wallet in one read-modify-write and
// returns the new balance. The wallet has no cap, but it stops at the 32-bit limits instead of
// wrapping round to the other sign. Each change is traced as "coins" with its cause, the amount
// and the new balance.
int32_t AddCoins(int64_t amount, CoinCause cause);

}  // namespace momsim
