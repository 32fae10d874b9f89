#pragma once

#include "level/game_manager.h"

namespace momsim::scenes {

// A changing point under the checkpoint of every outfit-change entry, so it only counts while
// that entry is the current one.
void PlaceChangingPoints(GameManager& gm);

// Two small test scenes of the places, outside the game's flow: the places with their props,
// one walking player, her camera, an elapsed-time label and the keyboard scene switch.
inline constexpr const char* kStructure01 = "Structure_01";
inline constexpr const char* kStructure02 = "Structure_02";
void BuildStructure01();
void BuildStructure02();

}  // namespace momsim::scenes
