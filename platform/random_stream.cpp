#include "platform/random_stream.h"

#include "platform/engine.h"

namespace momsim {

namespace {

// FNV-1a: stable across compilers and runs, unlike std::hash.
uint64_t HashName(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

RandomStream::RandomStream(std::string purpose, uint32_t runSeed) : purpose_(std::move(purpose)) {
    Reseed(runSeed);
}

void RandomStream::Reseed(uint32_t runSeed) {
    state_ = HashName(purpose_) ^ (uint64_t{runSeed} * 0x9E3779B97F4A7C15ull);
}

// splitmix64: small, fast and the same on every platform.
uint64_t RandomStream::Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int RandomStream::Range(int minInclusive, int maxExclusive) {
    int value = minInclusive;
    if (maxExclusive > minInclusive) {
        const uint64_t span = static_cast<uint64_t>(int64_t{maxExclusive} - minInclusive);
        // The high 32 bits scaled to the span: no modulo bias worth speaking of at these sizes.
        value = static_cast<int>(int64_t{minInclusive} +
                                 static_cast<int64_t>(((Next() >> 32) * span) >> 32));
    }
    if (Engine::Exists())
        Engine::Get().Emit("random", {{"purpose", purpose_},
                                      {"min", minInclusive},
                                      {"max", maxExclusive},
                                      {"value", value}});
    return value;
}

}  // namespace momsim
