#pragma once

// Counts heap allocations, so a benchmark can show that a steady-state frame makes none, and
// keeps the bytes live and their peak, so it can show what a run holds at most.
// Include it from exactly one file of a benchmark program: it replaces the global operator new.
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> g_allocations{0};
inline std::atomic<long> g_liveBytes{0};
inline std::atomic<long> g_peakBytes{0};

// Starts a new peak from what is live now; returns that.
inline long ResetPeakBytes() {
    long live = g_liveBytes.load(std::memory_order_relaxed);
    g_peakBytes.store(live, std::memory_order_relaxed);
    return live;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) {
        long size = static_cast<long>(malloc_usable_size(p));
        long live = g_liveBytes.fetch_add(size, std::memory_order_relaxed) + size;
        long peak = g_peakBytes.load(std::memory_order_relaxed);
        while (live > peak && !g_peakBytes.compare_exchange_weak(peak, live)) {
        }
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (p)
        g_liveBytes.fetch_sub(static_cast<long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
#pragma GCC diagnostic pop
