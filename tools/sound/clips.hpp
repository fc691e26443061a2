#pragma once
// Every clip the game plays, by resource path, and how it is finished and written: 16-bit PCM
// mono WAV at 44.1 kHz. Effects get a DC filter, a trimmed tail and ramps at both ends; music
// loops are left continuous across their seam. Peaks are normalised below full scale.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/sound/music.hpp"
#include "tools/sound/synth.hpp"

namespace sound {

// Peak levels in dB below full scale. Music sits under the effects that play over it; the
// button click, heard on every press, sits a little lower still.
inline constexpr double kEffectPeakDb = -1.0;
inline constexpr double kMusicPeakDb = -3.0;
inline constexpr double kClickPeakDb = -4.0;
// Ramps of every effect, in seconds.
inline constexpr double kFadeIn = 0.001;
inline constexpr double kFadeOut = 0.012;

struct Recipe {
    std::string path; // resource path without extension: "Audio/Sfx/cut_fruit_1"
    bool music = false;
    double peakDb = kEffectPeakDb;
    std::function<Samples()> make;
};

// The catalogue, music first.
const std::vector<Recipe>& recipes();
// The songs behind the music recipes, by path, for checks of their bar lengths.
const std::vector<std::pair<std::string, Song>>& songs();

// Renders and finishes one clip.
Samples render(const Recipe& recipe);

// Effects: DC filter, tail trimmed where it falls 60 dB under the peak, ramps, normalised.
void finishEffect(Samples& s, double peakDb);
// Music: DC filter run as a loop, so the seam stays continuous; normalised.
void finishMusic(Samples& s, double peakDb);
void normalise(Samples& s, double peakDb);

// A complete WAV file: RIFF header, "fmt " (PCM, mono, 16-bit) and "data".
std::vector<std::uint8_t> encodeWav(const Samples& s, int rate = kSampleRate);

} // namespace sound
