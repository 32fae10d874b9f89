/*
 * Keeps two kinds of waiting work: timers in a heap ordered by due time, then serial, and
 * deliveries in a list that is swapped out whole before it runs.
 */
#include "platform/service_event.h"

#include <exception>

namespace momsim {

void ServiceQueue::AddTimer(double due, std::function<void()> action) {
    timers_.push({due, ++serial_, std::move(action)});
}

void ServiceQueue::Deliver(std::function<void()> action) {
    deliveries_.push_back(std::move(action));
}

void ServiceQueue::RunTimers(double now) {
    // Timers added by a timer run in this pass too when they are already due.
    while (Due(now)) {
        // Copied and popped before the call, because the action may add timers, which reorders the
        // heap, or clear it.
        std::function<void()> action = timers_.top().action;
        timers_.pop();
        action();
    }
}

double ServiceQueue::NextDue() const {
    return timers_.empty() ? -1 : timers_.top().due;
}

void ServiceQueue::RunDeliveries(const std::function<void(const std::string&)>& onError) {
    std::vector<std::function<void()>> batch;
    // The batch is local from here on, so an action that calls Clear does not stop the rest of it.
    batch.swap(deliveries_);
    for (auto& action : batch) {
        try {
            action();
        } catch (const std::exception& e) {
            if (onError) onError(std::string("a service event handler failed: ") + e.what());
        } catch (...) {
            if (onError) onError("a service event handler failed");
        }
    }
}

void ServiceQueue::Clear() {
    timers_ = {};
    deliveries_.clear();
}

}  // namespace momsim
