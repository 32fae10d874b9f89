/*
 * Keeps one music manager across scenes and sets its source to the saved music volume each frame.
 */
#include "core/music_manager.h"

#include "core/persistent_singleton.h"
#include "core/prefs_keys.h"
#include "platform/engine.h"

namespace momsim {

void MusicManager::Awake() {
    ClaimPersistentInstance(instance, *this);
}

void MusicManager::Update() {
    if (audiosource) audiosource->volume = volumeSetting_.Read(Prefs());
}

}  // namespace momsim
