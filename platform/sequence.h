#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/object.h"

namespace momsim {

class Scheduler;

// A timed sequence: a coroutine whose steps are separated by waits. Started by a component with
// StartSequence; it may also co_await another Sequence, which then runs as part of it.
class Sequence {
public:
    struct promise_type {
        uint32_t record = 0;  // the scheduler record this sequence runs under
        std::coroutine_handle<> continuation;
        std::exception_ptr error;

        Sequence get_return_object() {
            return Sequence{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Sequence() { Reset(); }

    Handle release() { return std::exchange(handle_, {}); }

    // co_await on a child sequence runs it inside the current one.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) {
        return Enter(parent.promise().record, parent);
    }
    void await_resume() {
        if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
    }

private:
    std::coroutine_handle<> Enter(uint32_t record, std::coroutine_handle<> parent);
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

enum class WaitKind : uint8_t { None, GameSeconds, RealSeconds, NextFrame, Until };

struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> predicate;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Sequence::promise_type> h);
    void await_resume() const noexcept {}
};

// Game seconds: stands still while the time scale is 0. Zero or less ends at the next frame.
inline WaitAwaiter WaitSeconds(double s) {
    return {WaitKind::GameSeconds, s, {}};
}
// Real seconds: goes on while the game is frozen.
inline WaitAwaiter WaitRealSeconds(double s) {
    return {WaitKind::RealSeconds, s, {}};
}
inline WaitAwaiter NextFrame() {
    return {WaitKind::NextFrame, 0, {}};
}
// Checked once per frame, from the next frame on.
//
// g++ 12 mishandles a temporary of class type written inside a co_await expression when the
// coroutine is destroyed at that wait (a sequence whose scene is unloaded): the temporary's
// owned state is let go of twice. So a predicate passed as a temporary may own nothing (capture
// `this`, Refs, numbers, raw pointers); one that holds a shared_ptr or a string is named first:
//     auto loaded = [op] { return op->isDone(); };
//     co_await WaitUntil(loaded);
template <class F>
WaitAwaiter WaitUntil(F&& p) {
    static_assert(
        std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>,
        "pass a WaitUntil predicate that owns what it captures as a named variable, not a "
        "temporary or a std::move");
    return {WaitKind::Until, 0, std::function<bool()>(std::forward<F>(p))};
}

// Runs every sequence and delayed call of the engine. Records are reused; a handle carries the
// record's generation so a stale handle never stops a newer sequence.
class Scheduler {
public:
    Scheduler();
    ~Scheduler();

    SequenceHandle Start(Component& owner, Sequence sequence);
    SequenceHandle Delay(Component& owner, std::function<void()> action, double gameSeconds);
    void Stop(SequenceHandle handle);
    // Inline: every component that leaves the frame asks, and most own nothing; with nothing
    // waiting to be freed either, there is nothing to do.
    void StopAllOf(const Component& owner, bool includeDelayed) {
        if (owner.firstRecord_ != 0 || !reap_.empty()) StopOwned(owner, includeDelayed, true);
    }
    void StopDelayedOf(const Component& owner) {
        if (owner.firstRecord_ != 0 || !reap_.empty()) StopOwned(owner, true, false);
    }
    bool Running(SequenceHandle handle) const;
    size_t active() const;

    // Frame step: resume everything due, in the order it became due.
    void ResumeDue();
    // Frees the frames of stopped sequences; never called while one is executing.
    void Reap();
    bool reaping() const { return !reap_.empty(); }  // stopped frames wait to be freed
    void StopAll();

    // Used by the awaiters.
    void SetWait(uint32_t record, const WaitAwaiter& wait);
    void SetLeaf(uint32_t record, std::coroutine_handle<> leaf);

private:
    struct Record {
        uint32_t generation = 1;
        bool used = false;
        bool stopped = false;
        bool running = false;
        Ref<Component> owner;
        Sequence::Handle root;
        std::coroutine_handle<> leaf;
        std::function<void()> action;  // delayed call when set
        WaitKind wait = WaitKind::None;
        double due = 0;
        uint64_t frame = 0;
        uint64_t serial = 0;
        const std::function<bool()>* predicate = nullptr;
        uint32_t prevOwned = 0;  // the owner's other records, a list headed in the owner
        uint32_t nextOwned = 0;
    };
    // A record's place in a wait list. The serial names the wait it was made for: once the record
    // moves on (resumed, stopped, freed, reused) the entry is stale and is dropped when met.
    struct Waiting {
        uint32_t index;
        uint64_t serial;
    };
    struct Timed {
        double due;
        uint64_t serial;
        uint32_t index;
    };
    struct DueStep {
        int64_t order;  // ticks since it fell due, negated; untimed waits lowest, so they go first
        uint64_t serial;
        uint32_t index;
        uint32_t generation;
    };
    uint32_t Allocate();
    void Link(uint32_t index, Component& owner);
    void Unlink(Record& r);
    void StopOwned(const Component& owner, bool delayed, bool sequences);
    bool Waits(const Record& r, uint64_t serial) const {
        return r.used && !r.stopped && r.serial == serial && r.wait != WaitKind::None;
    }
    void TakeDue(std::vector<Timed>& heap, double now, double scale, uint64_t frame);
    void Compact(std::vector<Timed>& heap);
    void Run(uint32_t index);
    void LogFailure(const Record& r, const std::string& error);
    void Free(uint32_t index);

    std::vector<Record> records_;
    std::vector<uint32_t> free_;
    // Timed waits in min-heaps by (due, serial), one per clock, so a frame looks only at what is
    // due; untimed waits in lists. All are reused from frame to frame.
    std::vector<Timed> gameTimed_;
    std::vector<Timed> realTimed_;
    std::vector<Waiting> nextFrame_;
    std::vector<Waiting> until_;
    std::vector<Timed> held_;
    std::vector<DueStep> due_;
    std::vector<uint32_t> reap_;
    std::vector<uint32_t> owned_;
    uint64_t serial_ = 0;
    int executing_ = 0;
};

}  // namespace momsim
