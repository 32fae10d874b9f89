#pragma once

#include <string>
#include <vector>

namespace momsim::sound {

constexpr int kSampleRate = 44100;

// The kind of sound a clip's name asks for.
enum class Voice { Click, Pop, Chime, Fanfare, Footsteps, Music, Ambience, Murmur, Blip };
Voice VoiceFor(const std::string& clipName);

// A short mono sound made up from the clip's name (the game ships no audio files): clicks,
// chimes, footsteps, a soft music loop. Loops are made to join without a click.
std::vector<float> Synthesise(const std::string& clipName);

}  // namespace momsim::sound
