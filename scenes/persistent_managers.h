#pragma once

namespace momsim::scenes {
// The managers that live for the whole run: "AdsInappManager", "SoundManager", "MusicManager"
// and "PopUpManager", each a root object named after its class. Every scene that can be entered
// first builds them; the copies a later scene brings destroy themselves.
void BuildPersistentManagers();
}  // namespace momsim::scenes
