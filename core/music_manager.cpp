#include "core/music_manager.h"

#include "core/persistent_singleton.h"
#include "core/prefs_keys.h"
#include "platform/engine.h"

namespace momsim {

void MusicManager::Awake() {
    ClaimPersistentInstance(instance, *this);
}

void MusicManager::Update() {
    // Not cached, so the settings slider is heard at once.
    if (audiosource) audiosource->volume = Prefs().ReadFloat(keys::music, keys::kMusicDefault);
}

}  // namespace momsim
