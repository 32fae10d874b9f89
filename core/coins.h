#pragma once

#include <cstdint>

namespace momsim {

// Adds to (or, with a negative amount, takes from) the saved wallet in one read-modify-write and
// returns the new balance. The wallet has no cap, but it stops at the 32-bit limits instead of
// wrapping round to the other sign.
int32_t AddCoins(int64_t amount);

}  // namespace momsim
