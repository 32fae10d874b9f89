#pragma once

#include <array>
#include <cstddef>
#include <cstring>

namespace momsim {

// The last answer of a pure sum and the inputs it was worked from, compared to the bit: what is
// asked the same frame after frame (a target standing still or walking straight) is not worked
// out again. Stale it cannot be: the key holds every input the work reads.
template <size_t N, class Out>
struct Memo {
    std::array<float, N> in{};
    Out out{};
    bool valid = false;
    template <class F>
    const Out& Get(const std::array<float, N>& key, F&& work) {
        if (!valid || std::memcmp(in.data(), key.data(), sizeof(float) * N) != 0) {
            out = work();
            in = key;
            valid = true;
        }
        return out;
    }
};

}  // namespace momsim
