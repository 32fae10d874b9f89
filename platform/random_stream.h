#pragma once

#include <cstdint>
#include <string>

namespace momsim {

// One purpose's own sequence of draws, derived from the run's seed and the purpose's name, so a
// draw added for one purpose never moves another's results. Every draw goes to the trace.
class RandomStream {
public:
    RandomStream(std::string purpose, uint32_t runSeed);
    void Reseed(uint32_t runSeed);
    // A whole number from minInclusive to maxExclusive - 1 (minInclusive when the range is empty).
    int Range(int minInclusive, int maxExclusive);
    const std::string& purpose() const { return purpose_; }

private:
    uint64_t Next();
    std::string purpose_;
    uint64_t state_ = 0;
};

}  // namespace momsim
