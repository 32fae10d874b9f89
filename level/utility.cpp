/*
 * Delays a call by moving the function into a coroutine, where it outlives the caller's scope; an
 * empty function is skipped.
 */
#include "level/utility.h"

namespace momsim {

SequenceHandle Utility::Invoke(Component& behaviour, std::function<void()> f, float delay) {
    return behaviour.StartSequence(InvokeRoutine(std::move(f), delay));
}

Sequence Utility::InvokeRoutine(std::function<void()> f, float delay) {
    co_await WaitSeconds(delay);
    if (f) f();
}

}  // namespace momsim
