/*
 * Turns a clip name into samples without reading any audio. VoiceFor picks a kind of sound from
 * words in the name, and Synthesise sizes a silent buffer for that kind, then fills it by adding
 * decaying sine tones through Tone or by writing samples directly. What varies inside a kind comes
 * from Hash of the name, as does the seed of the noise, so the same name gives the same samples on
 * each call. No state is kept between calls.
 */
#include "window/synth.h"

#include <cmath>
#include <cstdint>
#include <functional>

namespace momsim::sound {

namespace {

constexpr float kTau = 6.2831853f;

// One row of the lookup: a name containing `word` gets `voice`.
struct Rule {
    const char* word;
    Voice voice;
};
// The first word found in the name decides.
constexpr Rule kRules[] = {
    {"Click", Voice::Click}, {"Button", Voice::Click},      {"Complete", Voice::Fanfare},
    {"Win", Voice::Fanfare}, {"Objective", Voice::Chime},   {"Checkpoint", Voice::Chime},
    {"Coin", Voice::Chime},  {"Foot", Voice::Footsteps},    {"Step", Voice::Footsteps},
    {"Music", Voice::Music}, {"Ambience", Voice::Ambience}, {"Voice", Voice::Murmur},
    {"Pick", Voice::Pop},
};

// Equal temperament around A4 = 440 Hz, twelve steps to the octave: Note(12) is 880 Hz, Note(-12)
// is 220 Hz.
float Note(int semitonesFromA4) {
    return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f);
}

// Drops any fraction of a sample; 8 seconds give 352800.
size_t Samples(float seconds) {
    return static_cast<size_t>(seconds * kSampleRate);
}

// A plucked, softly decaying tone added at `start`.
void Tone(std::vector<float>& out, float start, float length, float freq, float level,
          float decay) {
    size_t s0 = Samples(start);
    size_t n = Samples(length);
    // The second test cuts a tone off at the end of the buffer, so a start plus length beyond it
    // does no harm.
    for (size_t i = 0; i < n && s0 + i < out.size(); ++i) {
        float t = static_cast<float>(i) / kSampleRate;
        // A 10 ms ramp up from zero (441 samples), since a tone starting at full level would
        // click.
        float attack = std::min(t / 0.01f, 1.0f);
        float env = attack * std::exp(-t * decay);
        float wave = std::sin(kTau * freq * t) + 0.3f * std::sin(kTau * 2 * freq * t);
        // Adds to what is there, so overlapping tones mix; with the overtone a single tone stays
        // within 1.3 times its level.
        out[s0 + i] += level * env * wave;
    }
}

// 32-bit FNV-1a. The cast to uint8_t keeps characters above 127 from being sign-extended, which
// would change the result with the platform's char.
uint32_t Hash(const std::string& s) {
    uint32_t h = 2166136261u;
    for (char c : s)
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

}  // namespace

Voice VoiceFor(const std::string& name) {
    // Table order decides, not the position in the name: "StepButton" is a Click because the
    // Button row comes first. Case counts, so "click" matches nothing and becomes a Blip.
    for (const Rule& r : kRules)
        if (name.find(r.word) != std::string::npos) return r.voice;
    return Voice::Blip;
}

std::vector<float> Synthesise(const std::string& name) {
    // The xorshift below would stay at zero for good if it started there; setting the lowest bit
    // rules that out.
    uint32_t noise = Hash(name) | 1;
    auto random = [&noise] {
        noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
        // The remainder 0..20000 maps to -1..1, so 15000 gives 0.5.
        return static_cast<float>(noise % 20001) / 10000.0f - 1.0f;
    };
    std::vector<float> out;
    switch (VoiceFor(name)) {
        case Voice::Click:
            out.assign(Samples(0.06f), 0);
            Tone(out, 0, 0.06f, 1800, 0.35f, 90);
            break;
        case Voice::Pop:
            out.assign(Samples(0.18f), 0);
            for (size_t i = 0; i < out.size(); ++i) {
                float t = static_cast<float>(i) / kSampleRate;
                // The frequency heard is the slope of the phase, 400 + 4800t: the pop slides from
                // 400 Hz up to about 1260 Hz at its end.
                out[i] = 0.4f * std::exp(-t * 25) * std::sin(kTau * (400 + 2400 * t) * t);
            }
            break;
        case Voice::Chime:
            out.assign(Samples(0.9f), 0);
            Tone(out, 0, 0.9f, Note(7), 0.3f, 6);        // E5
            Tone(out, 0.12f, 0.78f, Note(12), 0.3f, 6);  // A5
            break;
        case Voice::Fanfare:
            out.assign(Samples(1.6f), 0);
            // C, E, G, high C.
            for (int k = 0; const int note : {3, 7, 10, 15}) {
                // Notes enter 0.14 s apart and all ring to the end of the buffer, the last one
                // from 0.42 s.
                float at = 0.14f * static_cast<float>(k++);
                Tone(out, at, 1.6f - at, Note(note), 0.25f, 3);
            }
            break;
        case Voice::Footsteps:
            // Two soft steps per loop.
            out.assign(Samples(0.8f), 0);
            for (float at : {0.0f, 0.4f})
                for (size_t i = 0; i < Samples(0.09f); ++i) {
                    float t = static_cast<float>(i) / kSampleRate;
                    // Written without a bounds check: the second step ends at 0.49 s, well inside
                    // the 0.8 s buffer.
                    out[Samples(at) + i] +=
                        0.35f * std::exp(-t * 45) * (0.6f * random() + std::sin(kTau * 90 * t));
                }
            break;
        case Voice::Music: {
            // Four soft chords, two seconds each; every tone dies out inside its bar, so the
            // loop joins cleanly.
            out.assign(Samples(8), 0);
            // Semitones from A4, one triad per bar: C, F, D and G major. Beat 0 sounds all three
            // notes, then beats 1 to 3 play them singly from the lowest up.
            const int chords[4][3] = {{-9, -5, -2}, {-4, 0, 3}, {-7, -3, 0}, {-2, 2, 5}};
            for (int bar = 0; bar < 4; ++bar)
                for (int beat = 0; beat < 4; ++beat)
                    for (int k = 0; k < 3; ++k)
                        if (beat == 0 || k == beat - 1)
                            Tone(out, static_cast<float>(bar) * 2 + static_cast<float>(beat) * 0.5f,
                                 1.5f - static_cast<float>(beat) * 0.3f, Note(chords[bar][k]),
                                 beat == 0 ? 0.09f : 0.07f, 2.5f);
            break;
        }
        case Voice::Ambience: {
            out.assign(Samples(2), 0);
            float lp = 0;
            for (size_t i = 0; i < out.size(); ++i) {
                // A one-pole low-pass: each sample moves 2% of the way towards fresh noise, which
                // leaves a dull rumble instead of a hiss.
                lp += 0.02f * (random() - lp);
                float t = static_cast<float>(i) / static_cast<float>(out.size());
                out[i] = 0.25f * lp * std::sin(3.14159265f * t);  // fades in and out per loop
            }
            break;
        }
        case Voice::Murmur: {
            out.assign(Samples(1.2f), 0);
            // A base pitch of 160 to 239 Hz taken from the name. Each of the five syllables raises
            // it by 0, 12 or 24 percent, chosen by the hash shifted by the syllable's index.
            float base = 160 + static_cast<float>(Hash(name) % 80);
            for (int k = 0; k < 5; ++k)
                Tone(out, 0.2f * static_cast<float>(k), 0.18f,
                     base * (1 + 0.12f * static_cast<float>((Hash(name) >> k) % 3)), 0.22f, 12);
            break;
        }
        case Voice::Blip:
            out.assign(Samples(0.3f), 0);
            // 300 to 899 Hz, so names that match no word still tend to sound different.
            Tone(out, 0, 0.3f, 300 + static_cast<float>(Hash(name) % 600), 0.25f, 14);
            break;
    }
    return out;
}

}  // namespace momsim::sound
