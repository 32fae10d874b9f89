#pragma once

#include <functional>

#include "platform/object.h"
#include "platform/sequence.h"

namespace momsim {

// Runs an action after a delay as a timed sequence of the given behaviour, so it ends with it.
class Utility {
public:
    static SequenceHandle Invoke(Component& behaviour, std::function<void()> f, float delay);
    static Sequence InvokeRoutine(std::function<void()> f, float delay);
};

}  // namespace momsim
