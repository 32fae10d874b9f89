#pragma once

// Counts heap allocations, so a benchmark can show that a steady-state frame makes none, and,
// while asked to, the bytes taken since and their peak, so it can show what a run holds at most
// (off by default: asking the allocator for sizes would slow down the timed benchmarks).
// Include it from exactly one file of a benchmark program: it replaces the global operator new.
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> g_allocations{0};
inline std::atomic<bool> g_countBytes{false};
inline std::atomic<long> g_liveBytes{0};
inline std::atomic<long> g_peakBytes{0};

// Counts bytes from now on, from zero; what was taken before and is given back meanwhile counts
// against it, so the peak is the most held at once above what was held before.
inline void StartCountingBytes() {
    g_liveBytes.store(0);
    g_peakBytes.store(0);
    g_countBytes.store(true);
}
inline long StopCountingBytes() {
    g_countBytes.store(false);
    return g_peakBytes.load();
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    if (g_countBytes.load(std::memory_order_relaxed)) {
        long size = static_cast<long>(malloc_usable_size(p));
        long live = g_liveBytes.fetch_add(size, std::memory_order_relaxed) + size;
        long peak = g_peakBytes.load(std::memory_order_relaxed);
        while (live > peak && !g_peakBytes.compare_exchange_weak(peak, live)) {
        }
    }
    return p;
}
void operator delete(void* p) noexcept {
    if (p && g_countBytes.load(std::memory_order_relaxed))
        g_liveBytes.fetch_sub(static_cast<long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
#pragma GCC diagnostic pop
