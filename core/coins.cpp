#include "core/coins.h"

#include <algorithm>
#include <limits>

#include "core/prefs_keys.h"
#include "platform/engine.h"

namespace momsim {

int32_t AddCoins(int64_t amount) {
    const int64_t next = std::clamp<int64_t>(int64_t{Prefs().ReadInt(keys::Coins)} + amount,
                                             std::numeric_limits<int32_t>::min(),
                                             std::numeric_limits<int32_t>::max());
    Prefs().WriteInt(keys::Coins, static_cast<int32_t>(next));
    return static_cast<int32_t>(next);
}

}  // namespace momsim
