#pragma once

#include "platform/engine.h"
#include "platform/object.h"

namespace momsim {

// For managers that live across scenes, one per run. Call from Awake. The first one claims
// `instance` and is kept over scene loads (the scenes put such managers at the root); any later
// copy, such as the one a reloaded menu scene brings, destroys its whole object at once so it
// gets no Start and no frame. Returns whether `self` is the kept one; after false, touch no
// member of `self`, since outside a frame the engine may already have freed it.
template <class T>
bool ClaimPersistentInstance(Ref<T>& instance, T& self) {
    if (instance) {
        Engine::Get().Destroy(self.gameObject());
        return false;
    }
    instance = Ref<T>(self);
    Engine::Get().DontDestroyOnLoad(self.gameObject());
    return true;
}

}  // namespace momsim
