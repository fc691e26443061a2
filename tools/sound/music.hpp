#pragma once
// The game's music: short cheerful loops of melody, chords, bass and drums, written as text.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/sound/synth.hpp"

namespace sound {

enum class Lead { Marimba, Square, NarrowPulse, Bells };
enum class Backing { MarimbaArp, OffbeatStabs, PulseArp16 };
enum class BassLine { Roots, Octaves, RootFifth };
enum class Beat { Light, Rock, Dance };

struct Song {
    double bpm = 120;
    int bars = 8; // of four beats
    // "C:4 Am:4 Bb:2 C:2": chord symbol and length in beats.
    const char* chords = "";
    // "E5:1 G5:.5 r:.5": note (sharps '#', flats 'b') or rest, and length in beats.
    const char* melody = "";
    Lead lead = Lead::Square;
    Backing backing = Backing::MarimbaArp;
    BassLine bassLine = BassLine::Roots;
    Beat beat = Beat::Light;
    std::uint32_t seed = 1;
};

struct Note {
    double beat = 0, beats = 0;
    int midi = -1; // -1 for a rest
};
struct Chord {
    double beat = 0, beats = 0;
    int root = 0; // pitch class, 0 = C
    bool minor = false;
};

// Both parsers skip malformed tokens; the songs below are checked by the tests for length.
std::vector<Note> parseMelody(const std::string& text);
std::vector<Chord> parseChords(const std::string& text);

double songSeconds(const Song& song);
// The loop, wrapped so its end runs into its start without a seam; not yet normalised.
Samples renderSong(const Song& song);

} // namespace sound
