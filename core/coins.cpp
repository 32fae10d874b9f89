/*
 * Moves the saved coin balance and reports each move as a "coins" event, in which the cause is
 * only a label and does not affect the sum.
 */
#include "core/coins.h"

#include <algorithm>
#include <limits>

#include "core/prefs_keys.h"
#include "platform/engine.h"

namespace momsim {

const char* CoinCauseName(CoinCause cause) {
    switch (cause) {
        case CoinCause::Purchase:
            return "purchase";
        case CoinCause::Charge:
            return "charge";
        case CoinCause::Payout:
            return "payout";
        case CoinCause::Reward:
            return "reward";
        case CoinCause::Sale:
            return "sale";
    }
    return "unknown";
}

int32_t AddCoins(int64_t amount, CoinCause cause) {
    // Summed in 64 bits so the clamp sees the true total: 2147483000 plus 1000 gives 2147484000,
    // which is stored as 2147483647, while the event still carries the full 1000.
    const int64_t next = std::clamp<int64_t>(int64_t{Prefs().ReadInt(keys::Coins)} + amount,
                                             std::numeric_limits<int32_t>::min(),
                                             std::numeric_limits<int32_t>::max());
    Prefs().WriteInt(keys::Coins, static_cast<int32_t>(next));
    Engine::Get().Emit("coins",
                       {{"cause", CoinCauseName(cause)}, {"amount", amount}, {"balance", next}});
    return static_cast<int32_t>(next);
}

}  // namespace momsim
