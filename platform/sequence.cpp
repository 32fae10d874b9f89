#include "platform/sequence.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine.h"

namespace momsim {

namespace {

// Frame times are products, not sums; allow rounding.
constexpr double kEpsilon = 1e-7;

// Untimed waits (next frame, until) resume before every timed one.
constexpr int64_t kUntimed = std::numeric_limits<int64_t>::min();

// Min-heap order: the earlier due time, then the earlier wait.
struct Later {
    template <class T>
    bool operator()(const T& a, const T& b) const {
        return a.due != b.due ? a.due > b.due : a.serial > b.serial;
    }
};

}  // namespace

std::coroutine_handle<> Sequence::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    if (p.continuation) {
        if (Engine::Exists()) Engine::Get().scheduler().SetLeaf(p.record, p.continuation);
        return p.continuation;
    }
    return std::noop_coroutine();
}

std::coroutine_handle<> Sequence::Enter(uint32_t record, std::coroutine_handle<> parent) {
    handle_.promise().record = record;
    handle_.promise().continuation = parent;
    Engine::Get().scheduler().SetLeaf(record, handle_);
    return handle_;
}

void WaitAwaiter::await_suspend(std::coroutine_handle<Sequence::promise_type> h) {
    Engine::Get().scheduler().SetWait(h.promise().record, *this);
}

Scheduler::Scheduler() {
    records_.resize(1);  // index 0 means "no sequence"
    gameTimed_.reserve(256);
    realTimed_.reserve(64);
    nextFrame_.reserve(256);
    until_.reserve(64);
    held_.reserve(64);
    due_.reserve(256);
    reap_.reserve(64);
}

Scheduler::~Scheduler() {
    StopAll();
}

uint32_t Scheduler::Allocate() {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(records_.size());
        records_.emplace_back();
    }
    Record& r = records_[index];
    r.used = true;
    r.stopped = false;
    r.running = false;
    r.wait = WaitKind::None;
    r.serial = ++serial_;
    return index;
}

void Scheduler::Free(uint32_t index) {
    Record& r = records_[index];
    Sequence::Handle root = std::exchange(r.root, {});
    std::function<void()> action = std::move(r.action);
    r.action = nullptr;
    r.leaf = {};
    Unlink(r);
    r.owner.reset();
    r.predicate = nullptr;
    r.used = false;
    ++r.generation;
    free_.push_back(index);
    // Last, with the record already free: the frame's locals may start sequences or delayed
    // calls, which can grow the table under any reference into it.
    if (root) root.destroy();
}

void Scheduler::Link(uint32_t index, Component& owner) {
    Record& r = records_[index];
    r.owner = &owner;
    r.prevOwned = 0;
    r.nextOwned = owner.firstRecord_;
    if (owner.firstRecord_) records_[owner.firstRecord_].prevOwned = index;
    owner.firstRecord_ = index;
}

void Scheduler::Unlink(Record& r) {
    if (r.prevOwned)
        records_[r.prevOwned].nextOwned = r.nextOwned;
    else if (Component* owner = r.owner.get())
        owner->firstRecord_ = r.nextOwned;
    if (r.nextOwned) records_[r.nextOwned].prevOwned = r.prevOwned;
    r.prevOwned = r.nextOwned = 0;
}

SequenceHandle Scheduler::Start(Component& owner, Sequence sequence) {
    // The first step is game code: what it destroys or loads waits for the caller to return.
    Engine::CallbackScope scope(Engine::Get());
    Sequence::Handle h = sequence.release();
    if (!h) return {};
    if (!owner.gameObject().activeInHierarchy() || owner.gameObject().destroying()) {
        // Like a sequence whose owner went inactive: it never runs.
        h.destroy();
        Engine::Get().Log(LogLevel::Warning,
                          "sequence not started: " + owner.gameObject().path() + " is inactive");
        return {};
    }
    uint32_t index = Allocate();
    Link(index, owner);
    Record& r = records_[index];
    r.root = h;
    r.leaf = h;
    h.promise().record = index;
    SequenceHandle handle{index, r.generation};
    Run(index);  // runs at once up to its first wait
    return handle;
}

SequenceHandle Scheduler::Delay(Component& owner, std::function<void()> action,
                                double gameSeconds) {
    uint32_t index = Allocate();
    Link(index, owner);
    Record& r = records_[index];
    r.action = std::move(action);
    SetWait(index, WaitSeconds(gameSeconds));
    return {index, r.generation};
}

void Scheduler::SetWait(uint32_t index, const WaitAwaiter& wait) {
    Record& r = records_[index];
    const TimeState& t = Engine::Get().time();
    r.frame = t.frameCount;
    r.predicate = nullptr;
    r.serial = ++serial_;
    switch (wait.kind) {
        case WaitKind::GameSeconds:
        case WaitKind::RealSeconds:
            if (wait.seconds <= 0) {
                r.wait = WaitKind::NextFrame;
                nextFrame_.push_back({index, r.serial});
            } else {
                r.wait = wait.kind;
                r.due = (wait.kind == WaitKind::GameSeconds ? t.time : t.realtimeSinceStartup) +
                        wait.seconds;
                // A NaN due time is never reached; kept out of the heap, whose order it would
                // break.
                if (std::isnan(r.due)) break;
                auto& heap = wait.kind == WaitKind::GameSeconds ? gameTimed_ : realTimed_;
                heap.push_back({r.due, r.serial, index});
                std::push_heap(heap.begin(), heap.end(), Later{});
            }
            break;
        case WaitKind::Until:
            r.wait = WaitKind::Until;
            r.predicate = &wait.predicate;
            until_.push_back({index, r.serial});
            break;
        default:
            r.wait = WaitKind::NextFrame;
            nextFrame_.push_back({index, r.serial});
            break;
    }
}

void Scheduler::SetLeaf(uint32_t index, std::coroutine_handle<> leaf) {
    if (index < records_.size()) records_[index].leaf = leaf;
}

void Scheduler::LogFailure(const Record& r, const std::string& error) {
    std::string where = r.owner ? r.owner->gameObject().path() : std::string("(destroyed)");
    Engine::Get().Log(LogLevel::Error, "sequence of " + where + " failed: " + error);
}

void Scheduler::Run(uint32_t index) {
    // A step that destroys objects outside a frame must not free its own component under it.
    Engine::CallbackScope scope(Engine::Get());
    {
        Record& r = records_[index];
        if (!r.owner) r.stopped = true;
        if (r.stopped) {
            reap_.push_back(index);
            return;
        }
        r.wait = WaitKind::None;
        r.running = true;
    }
    ++executing_;
    bool finished = false;
    std::string error;
    if (records_[index].action) {
        auto action = std::move(records_[index].action);
        try {
            action();
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "unknown exception";
        }
        finished = true;
    } else {
        std::coroutine_handle<> leaf = records_[index].leaf;
        leaf.resume();
        Record& r = records_[index];
        if (r.root.done()) {
            finished = true;
            if (auto e = r.root.promise().error) {
                try {
                    std::rethrow_exception(e);
                } catch (const std::exception& ex) {
                    error = ex.what();
                } catch (...) {
                    error = "unknown exception";
                }
            }
        }
    }
    --executing_;
    Record& r = records_[index];  // records_ may have grown meanwhile
    r.running = false;
    if (!error.empty()) LogFailure(r, error);
    if (finished || r.stopped) {
        r.stopped = true;
        r.wait = WaitKind::None;
        reap_.push_back(index);
    }
    if (executing_ == 0) Reap();
}

// When a wait fell due, as ticks of real time before now: a game-time wait is converted at the
// current time scale, so waits on the two clocks compare even when a pause has moved the real
// clock alone. Ticks, not raw seconds, so that waits that fell due together tie.
static int64_t DueTicksAgo(double now, double due, double scale) {
    return std::llround((now - due) / scale / kEpsilon);
}

void Scheduler::TakeDue(std::vector<Timed>& heap, double now, double scale, uint64_t frame) {
    Compact(heap);
    while (!heap.empty() && now + kEpsilon >= heap.front().due) {
        std::pop_heap(heap.begin(), heap.end(), Later{});
        Timed e = heap.back();
        heap.pop_back();
        const Record& r = records_[e.index];
        if (!Waits(r, e.serial)) continue;
        // No wait ends in the frame it began, however short: the epsilon must not make it instant.
        if (r.running || frame <= r.frame)
            held_.push_back(e);
        else
            due_.push_back({-DueTicksAgo(now, e.due, scale), e.serial, e.index, r.generation});
    }
    for (const Timed& e : held_) {
        heap.push_back(e);
        std::push_heap(heap.begin(), heap.end(), Later{});
    }
    held_.clear();
}

void Scheduler::Compact(std::vector<Timed>& heap) {
    // Stale entries of long waits that were stopped would pile up; a record has at most one live
    // entry, so past twice the records most of the heap is stale.
    if (heap.size() <= 2 * records_.size()) return;
    std::erase_if(heap, [this](const Timed& e) { return !Waits(records_[e.index], e.serial); });
    std::make_heap(heap.begin(), heap.end(), Later{});
}

void Scheduler::ResumeDue() {
    const TimeState& t = Engine::Get().time();
    due_.clear();
    TakeDue(gameTimed_, t.time, t.timeScale > 0 ? t.timeScale : 1.0, t.frameCount);
    TakeDue(realTimed_, t.realtimeSinceStartup, 1.0, t.frameCount);
    size_t kept = 0;
    for (const Waiting& w : nextFrame_) {
        const Record& r = records_[w.index];
        if (!Waits(r, w.serial)) continue;
        if (r.running || t.frameCount <= r.frame)
            nextFrame_[kept++] = w;
        else
            due_.push_back({kUntimed, w.serial, w.index, r.generation});
    }
    nextFrame_.resize(kept);

    if (!until_.empty()) {
        // A WaitUntil predicate is game code: it may start or stop sequences (so records_ and
        // until_ may grow and no frame may be freed until the pass is over) or throw (which ends
        // only its sequence). Predicates are asked in record order.
        ++executing_;
        const size_t asked = until_.size();
        std::sort(until_.begin(), until_.begin() + static_cast<std::ptrdiff_t>(asked),
                  [](const Waiting& a, const Waiting& b) {
                      return a.index != b.index ? a.index < b.index : a.serial < b.serial;
                  });
        kept = 0;
        for (size_t i = 0; i < asked; ++i) {
            const Waiting w = until_[i];
            if (!Waits(records_[w.index], w.serial)) continue;
            if (records_[w.index].running || t.frameCount <= records_[w.index].frame) {
                until_[kept++] = w;
                continue;
            }
            std::string error;
            bool due = false;
            try {
                const std::function<bool()>* predicate = records_[w.index].predicate;
                due = !predicate || (*predicate)();
            } catch (const std::exception& e) {
                error = e.what();
            } catch (...) {
                error = "unknown exception";
            }
            Record& r = records_[w.index];  // records_ may have grown meanwhile
            if (!error.empty()) {
                LogFailure(r, error);
                r.stopped = true;
                r.wait = WaitKind::None;
                reap_.push_back(w.index);
            } else if (due) {
                due_.push_back({kUntimed, w.serial, w.index, r.generation});
            } else {
                until_[kept++] = w;
            }
        }
        // Waits begun by the predicates sit after the ones asked.
        until_.erase(until_.begin() + static_cast<std::ptrdiff_t>(kept),
                     until_.begin() + static_cast<std::ptrdiff_t>(asked));
        --executing_;
    }

    if (!due_.empty()) {
        // In the order they became due, then the order they began waiting.
        std::sort(due_.begin(), due_.end(), [](const DueStep& a, const DueStep& b) {
            return a.order != b.order ? a.order < b.order : a.serial < b.serial;
        });
        ++executing_;
        for (size_t i = 0; i < due_.size(); ++i) {
            const DueStep step = due_[i];
            Record& r = records_[step.index];
            if (!r.used || r.generation != step.generation || r.stopped || r.running) continue;
            Run(step.index);
        }
        --executing_;
    }
    Reap();
}

void Scheduler::Reap() {
    if (executing_ != 0) return;
    // Freeing a frame may run destructors that stop more sequences; loop until quiet.
    while (!reap_.empty()) {
        uint32_t index = reap_.back();
        reap_.pop_back();
        if (index < records_.size() && records_[index].used && records_[index].stopped &&
            !records_[index].running)
            Free(index);
    }
}

void Scheduler::Stop(SequenceHandle handle) {
    if (handle.index == 0 || handle.index >= records_.size()) return;
    Record& r = records_[handle.index];
    if (!r.used || r.generation != handle.generation || r.stopped) return;
    r.stopped = true;
    r.wait = WaitKind::None;
    reap_.push_back(handle.index);
    Reap();
}

void Scheduler::StopOwned(const Component& owner, bool delayed, bool sequences) {
    // Stopped in record order, as a walk over the whole table would.
    owned_.clear();
    for (uint32_t i = owner.firstRecord_; i != 0; i = records_[i].nextOwned) {
        const Record& r = records_[i];
        if (r.used && !r.stopped && (r.action ? delayed : sequences)) owned_.push_back(i);
    }
    std::sort(owned_.begin(), owned_.end());
    for (uint32_t i : owned_) {
        Record& r = records_[i];
        r.stopped = true;
        if (sequences) r.wait = WaitKind::None;
        reap_.push_back(i);
    }
    Reap();
}

bool Scheduler::Running(SequenceHandle handle) const {
    if (handle.index == 0 || handle.index >= records_.size()) return false;
    const Record& r = records_[handle.index];
    return r.used && r.generation == handle.generation && !r.stopped;
}

size_t Scheduler::active() const {
    size_t n = 0;
    for (uint32_t i = 1; i < records_.size(); ++i)
        if (records_[i].used && !records_[i].stopped) ++n;
    return n;
}

void Scheduler::StopAll() {
    // Freed frames may start more; stop those too, until none is left.
    for (bool more = true; more;) {
        more = false;
        for (uint32_t i = 1; i < records_.size(); ++i) {
            Record& r = records_[i];
            if (r.used && !r.running && !r.stopped) {
                r.stopped = true;
                reap_.push_back(i);
                more = true;
            }
        }
        Reap();
    }
}

}  // namespace momsim
