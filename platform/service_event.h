#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

#include "platform/object.h"

namespace momsim {

// How the simulated services talk back to the game.
//
// A service never calls game code from inside one of the game's own calls. What it has to say
// (an advert loaded, a fetch completed, the SDK started) is posted to the engine's service queue
// and delivered on the main thread at one fixed point of the frame: after the frame's Start
// calls, before the physics step. So a handler runs like an Update: it may start sequences,
// show panels and call the services again; what it asks for answers at a later delivery, never
// within the same call.
//
// The back ends keep their own time on the real clock (realtimeSinceStartup), which goes on while
// the application is paused: a full-screen advert that pauses the game still runs to its end
// while the runner's `wait` moves the real clock, and its events reach the game at the first
// frame after the game resumes.
//
// Handlers are added to a ServiceEvent. One added with an owner is dropped once that component
// is destroyed, so a manager that goes with its scene is never called again.

// The handlers of one event, called in the order they were added.
template <class... Args>
class ServiceEvent {
public:
    using Handler = std::function<void(Args...)>;

    // A token for Remove; never 0.
    int Add(Handler handler) { return AddFor(Ref<Component>(), std::move(handler), false); }
    int Add(const Component& owner, Handler handler) {
        return AddFor(Ref<Component>(const_cast<Component*>(&owner)), std::move(handler), true);
    }
    void Remove(int token) {
        for (auto& e : entries_)
            if (e.token == token) e.handler = nullptr;
    }
    void Clear() {
        for (auto& e : entries_)
            e.handler = nullptr;
    }
    // Handlers whose owner still lives.
    size_t size() const {
        size_t n = 0;
        for (const auto& e : entries_)
            if (e.handler && (!e.owned || e.owner)) ++n;
        return n;
    }
    bool empty() const { return size() == 0; }

    // Calls every live handler with the arguments. Handlers added meanwhile wait for the next
    // call; one removed meanwhile is not called.
    void Invoke(Args... args) {
        const size_t count = entries_.size();
        for (size_t i = 0; i < count; ++i) {
            if (!entries_[i].handler) continue;
            if (entries_[i].owned && !entries_[i].owner) {
                entries_[i].handler = nullptr;
                continue;
            }
            Handler h = entries_[i].handler;  // a copy: the handler may remove itself
            h(args...);
        }
        std::erase_if(entries_, [](const Entry& e) { return !e.handler; });
    }

private:
    struct Entry {
        int token;
        Ref<Component> owner;
        bool owned;
        Handler handler;
    };
    int AddFor(Ref<Component> owner, Handler handler, bool owned) {
        entries_.push_back({++lastToken_, owner, owned, std::move(handler)});
        return lastToken_;
    }
    std::vector<Entry> entries_;
    int lastToken_ = 0;
};

// The engine's queue of service work. Timers move the simulated back ends on (an advert's load
// answering, a fetch finishing) and run whenever the real clock passes them, frames or not;
// deliveries carry events to the game and run only at the frame's service point.
class ServiceQueue {
public:
    // Runs `action` once the real clock reaches `due` (at the next Advance at or after it).
    void AddTimer(double due, std::function<void()> action);
    // Hands `action` to the game at the next delivery point.
    void Deliver(std::function<void()> action);

    // Runs every timer due by `now`, in the order of their due times (ties in the order added).
    void Advance(double now) {
        if (Due(now)) RunTimers(now);
    }
    // The earliest due time waiting, or a negative number when none waits.
    double NextDue() const;
    // Runs the deliveries waiting now; those posted while they run wait for the next point.
    // A handler that throws is reported through `onError` and the rest still run.
    void RunDeliveries(const std::function<void(const std::string&)>& onError);
    size_t pendingDeliveries() const { return deliveries_.size(); }
    void Clear();

private:
    // Frame times are multiples of a step that binary fractions cannot hold exactly; a timer due
    // at 0.5 s is due at frame 15, not one later for a rounding error.
    static constexpr double kEpsilon = 1e-7;
    bool Due(double now) const { return !timers_.empty() && timers_.top().due <= now + kEpsilon; }
    void RunTimers(double now);
    struct Timer {
        double due;
        uint64_t serial;
        std::function<void()> action;
    };
    struct Later {
        bool operator()(const Timer& a, const Timer& b) const {
            return a.due != b.due ? a.due > b.due : a.serial > b.serial;
        }
    };
    std::priority_queue<Timer, std::vector<Timer>, Later> timers_;
    std::vector<std::function<void()>> deliveries_;
    uint64_t serial_ = 0;
};

}  // namespace momsim
