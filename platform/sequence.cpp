#include "platform/sequence.h"

#include <algorithm>

#include "platform/engine.h"

namespace momsim {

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
    if (r.root) r.root.destroy();
    r.root = {};
    r.leaf = {};
    r.action = nullptr;
    r.owner.reset();
    r.predicate = nullptr;
    r.used = false;
    ++r.generation;
    free_.push_back(index);
}

SequenceHandle Scheduler::Start(Component& owner, Sequence sequence) {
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
    Record& r = records_[index];
    r.owner = &owner;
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
    Record& r = records_[index];
    r.owner = &owner;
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
            } else {
                r.wait = wait.kind;
                r.due = (wait.kind == WaitKind::GameSeconds ? t.time : t.realtimeSinceStartup) +
                        wait.seconds;
            }
            break;
        case WaitKind::Until:
            r.wait = WaitKind::Until;
            r.predicate = &wait.predicate;
            break;
        default:
            r.wait = WaitKind::NextFrame;
            break;
    }
}

void Scheduler::SetLeaf(uint32_t index, std::coroutine_handle<> leaf) {
    if (index < records_.size()) records_[index].leaf = leaf;
}

bool Scheduler::Due(const Record& r) const {
    const TimeState& t = Engine::Get().time();
    constexpr double kEpsilon = 1e-7;  // frame times are products, not sums; allow rounding
    // No wait ends in the frame it began, however short: the epsilon must not make it instant.
    switch (r.wait) {
        case WaitKind::GameSeconds:
            return t.frameCount > r.frame && t.time + kEpsilon >= r.due;
        case WaitKind::RealSeconds:
            return t.frameCount > r.frame && t.realtimeSinceStartup + kEpsilon >= r.due;
        case WaitKind::NextFrame:
            return t.frameCount > r.frame;
        case WaitKind::Until:
            return t.frameCount > r.frame && (!r.predicate || (*r.predicate)());
        default:
            return false;
    }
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

void Scheduler::ResumeDue() {
    due_.clear();
    // A WaitUntil predicate is game code: it may start or stop sequences (so records_ may grow
    // and no frame may be freed until the pass is over) or throw (which ends only its sequence).
    ++executing_;
    for (uint32_t i = 1; i < records_.size(); ++i) {
        if (!records_[i].used || records_[i].stopped || records_[i].running ||
            records_[i].wait == WaitKind::None)
            continue;
        uint32_t generation = records_[i].generation;
        std::string error;
        bool due = false;
        try {
            due = Due(records_[i]);
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "unknown exception";
        }
        if (!error.empty()) {
            Record& r = records_[i];
            LogFailure(r, error);
            r.stopped = true;
            r.wait = WaitKind::None;
            reap_.push_back(i);
        } else if (due) {
            due_.emplace_back(i, generation);
        }
    }
    --executing_;
    // In the order they became due: earlier due times first, then the order they began waiting.
    std::sort(due_.begin(), due_.end(), [this](const auto& a, const auto& b) {
        const Record& ra = records_[a.first];
        const Record& rb = records_[b.first];
        bool timedA = ra.wait == WaitKind::GameSeconds || ra.wait == WaitKind::RealSeconds;
        bool timedB = rb.wait == WaitKind::GameSeconds || rb.wait == WaitKind::RealSeconds;
        double da = timedA ? ra.due : -1, db = timedB ? rb.due : -1;
        if (da != db) return da < db;
        return ra.serial < rb.serial;
    });
    ++executing_;
    for (size_t i = 0; i < due_.size(); ++i) {
        auto [index, gen] = due_[i];
        Record& r = records_[index];
        if (!r.used || r.generation != gen || r.stopped || r.running) continue;
        Run(index);
    }
    --executing_;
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

void Scheduler::StopAllOf(const Component& owner, bool includeDelayed) {
    Ref<Component> target(&owner);
    for (uint32_t i = 1; i < records_.size(); ++i) {
        Record& r = records_[i];
        if (!r.used || r.stopped || !(r.owner == target)) continue;
        if (r.action && !includeDelayed) continue;
        r.stopped = true;
        r.wait = WaitKind::None;
        reap_.push_back(i);
    }
    Reap();
}

void Scheduler::StopDelayedOf(const Component& owner) {
    Ref<Component> target(&owner);
    for (uint32_t i = 1; i < records_.size(); ++i) {
        Record& r = records_[i];
        if (r.used && !r.stopped && r.action && r.owner == target) {
            r.stopped = true;
            reap_.push_back(i);
        }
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
    for (uint32_t i = 1; i < records_.size(); ++i) {
        Record& r = records_[i];
        if (r.used && !r.running) {
            r.stopped = true;
            reap_.push_back(i);
        }
    }
    Reap();
}

}  // namespace momsim
