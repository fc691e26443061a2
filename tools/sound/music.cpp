/*
 * Turns a song's text into a finished loop of samples. The parsers lay tokens end to end on a beat
 * clock, and the renderer converts beats to seconds and calls the instrument voices. The lead goes
 * to its own canvas first, is copied into the mix with its echoes, and then chords, bass and drums
 * are added dry. Both canvases wrap and have the same length, so tails and echoes cross the loop
 * point. One seeded generator serves the drums in order, so adding a noise hit changes the noise
 * of the hits after it.
 */
#include "tools/sound/music.hpp"

#include <sstream>

#include "tools/sound/instruments.hpp"

namespace sound {

namespace {

// Semitones above C for a natural note; -1 also serves the callers as the test for a valid letter.
int pitchClass(char letter) {
    switch (letter) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'B': return 11;
    default: return -1;
    }
}

// "F#5" -> 78; -1 when it is not a note.
int noteNumber(const std::string& s) {
    if (s.empty() || pitchClass(s[0]) < 0) return -1;
    int pc = pitchClass(s[0]);
    std::size_t i = 1;
    // The accidental may leave the octave: "Cb4" gives 60 - 1 = 59, the B below.
    if (i < s.size() && (s[i] == '#' || s[i] == 'b')) pc += s[i++] == '#' ? 1 : -1;
    // The octave is a single digit, and text after it is ignored.
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return -1;
    return (s[i] - '0' + 1) * 12 + pc;
}

// Calls `f` with the name and length of each whitespace-separated token. A token without a colon,
// or whose length is not a positive number, is dropped and takes no time.
template <class F>
void eachToken(const std::string& text, F f) {
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        const auto colon = token.find(':');
        if (colon == std::string::npos) continue;
        const double beats = std::atof(token.c_str() + colon + 1);
        if (beats <= 0) continue;
        f(token.substr(0, colon), beats);
    }
}

} // namespace

std::vector<Note> parseMelody(const std::string& text) {
    std::vector<Note> notes;
    double beat = 0;
    eachToken(text, [&](const std::string& name, double beats) {
        const int midi = name == "r" ? -1 : noteNumber(name);
        if (midi >= 0 || name == "r") notes.push_back({beat, beats, midi});
        // The clock moves even when the name was not understood, so a bad note leaves a gap and
        // later notes stay in place: in "X:1 C4:1" the C4 still starts at beat 1.
        beat += beats;
    });
    return notes;
}

std::vector<Chord> parseChords(const std::string& text) {
    std::vector<Chord> chords;
    double beat = 0;
    eachToken(text, [&](const std::string& name, double beats) {
        if (!name.empty() && pitchClass(name[0]) >= 0) {
            int pc = pitchClass(name[0]);
            std::size_t i = 1;
            if (i < name.size() && (name[i] == '#' || name[i] == 'b')) pc += name[i++] == '#' ? 1 : -1;
            // Only the character right after the root counts: 'm' makes the chord minor, and
            // further text is ignored.
            const bool minor = i < name.size() && name[i] == 'm';
            // Wraps the root into 0..11: "Cb" gives -1 and becomes 11, "B#" gives 12 and becomes
            // 0.
            chords.push_back({beat, beats, (pc + 12) % 12, minor});
        }
        beat += beats;
    });
    return chords;
}

// Eight bars at 120 bpm last 16 s. The length comes from `bars`, not from the text, so longer text
// wraps over the start.
double songSeconds(const Song& song) { return song.bars * 4 * 60.0 / song.bpm; }

Samples renderSong(const Song& song) {
    const double beatSec = 60.0 / song.bpm;
    const double total = songSeconds(song);
    const std::size_t n = std::size_t(toSamples(total));
    Rng rng(song.seed);
    auto at = [&](double beat) { return beat * beatSec; };

    // Lead on its own canvas so it can take a short echo (read back around the loop too).
    Canvas lead(n, true);
    for (const Note& note : parseMelody(song.melody)) {
        if (note.midi < 0) continue;
        const double hz = midiHz(note.midi);
        const double len = note.beats * beatSec;
        switch (song.lead) {
        // Rings past the written length, and for at least 0.45 s: a half beat at 120 bpm is 0.25
        // s, which gives 0.4 s and is raised to 0.45 s.
        case Lead::Marimba: marimba(lead, at(note.beat), hz, 0.9f, std::max(len * 1.6, 0.45)); break;
        // Sounding for less than the written length separates repeated notes. Vibrato is kept for
        // notes over 0.4 s, as it only begins 0.18 s in.
        case Lead::Square: pulse(lead, at(note.beat), len * 0.85, hz, 0.55f, 0.5, 0.05, len > 0.4); break;
        case Lead::NarrowPulse: pulse(lead, at(note.beat), len * 0.8, hz, 0.6f, 0.25, 0.04, len > 0.4); break;
        case Lead::Bells:
            pulse(lead, at(note.beat), len * 0.7, hz, 0.45f, 0.125, 0.03, false);
            // Doubles the thin pulse an octave higher with a struck attack.
            bell(lead, at(note.beat), hz * 2.0, 0.25f, 0.5);
            break;
        }
    }
    Canvas mix(n, true);
    const long long echo = toSamples(0.75 * beatSec);
    for (std::size_t i = 0; i < n; ++i) {
        const long long j = (long long)i;
        // Two echoes, 0.75 and 1.5 beats late, read from the dry lead so they do not feed back.
        // `%` keeps the sign of a negative index, hence the added `n`: sample 0 reads the echo
        // from `n - echo`.
        const float v = lead[i] + 0.28f * lead[std::size_t(((j - echo) % (long long)n + (long long)n) % (long long)n)] +
                        0.08f * lead[std::size_t(((j - 2 * echo) % (long long)n + (long long)n) % (long long)n)];
        // The lead levels above are before this scaling: the marimba's 0.9 enters the mix at
        // 0.405.
        mix[i] += 0.45f * v;
    }

    // Chords and bass.
    for (const Chord& ch : parseChords(song.chords)) {
        const int root4 = 60 + ch.root;                         // chord tones around middle C
        // Root, third, fifth and octave: A minor gives 69, 72, 76, 81.
        const int tones[4] = {root4, root4 + (ch.minor ? 3 : 4), root4 + 7, root4 + 12};
        const int bassNote = 36 + ch.root;                      // C2..B2
        // Walks the chord in half beats, so four beats give steps 0 to 7. Steps count from the
        // chord's start, not the bar's, so every pattern restarts with each chord. The small slack
        // avoids an extra step from rounding.
        for (double b = 0; b < ch.beats - 1e-9; b += 0.5) {
            const double beat = ch.beat + b;
            const int step = int(std::llround(b * 2));
            switch (song.backing) {
            case Backing::MarimbaArp: {
                static constexpr int order[8] = {0, 1, 2, 3, 2, 1, 2, 1};
                marimba(mix, at(beat), midiHz(tones[order[step % 8]]), 0.16f, 0.9);
                break;
            }
            case Backing::OffbeatStabs:
                // Odd steps fall between the beats; the stab uses the triad without the octave.
                if (step % 2 == 1)
                    for (int t = 0; t < 3; ++t) pulse(mix, at(beat), 0.2 * beatSec, midiHz(tones[t]), 0.07f, 0.5, 0.03);
                break;
            case Backing::PulseArp16:
                // Two sixteenths per step, so one beat plays root, fifth, third, octave, all an
                // octave up.
                for (int s = 0; s < 2; ++s) {
                    static constexpr int order[4] = {0, 2, 1, 3};
                    pulse(mix, at(beat + 0.25 * s), 0.18 * beatSec, midiHz(tones[order[(step * 2 + s) % 4]] + 12), 0.06f,
                          0.125, 0.02);
                }
                break;
            }
            switch (song.bassLine) {
            case BassLine::Roots:
                // Once every two beats, held for 1.6 of them.
                if (step % 4 == 0) bass(mix, at(beat), 1.6 * beatSec, midiHz(bassNote), 0.28f);
                break;
            case BassLine::Octaves:
                bass(mix, at(beat), 0.4 * beatSec, midiHz(bassNote + (step % 2 ? 12 : 0)), 0.28f);
                break;
            case BassLine::RootFifth:
                if (step % 2 == 0) {
                    // One note per beat: root, fifth, octave, fifth.
                    static constexpr int walk[4] = {0, 7, 12, 7};
                    bass(mix, at(beat), 0.85 * beatSec, midiHz(bassNote + walk[(step / 2) % 4]), 0.3f);
                }
                break;
            }
        }
    }

    // Drums, bar by bar.
    for (int bar = 0; bar < song.bars; ++bar) {
        const double b0 = bar * 4.0;
        switch (song.beat) {
        case Beat::Light:
            for (int q = 0; q < 4; ++q) {
                if (q % 2 == 0) kick(mix, at(b0 + q), 0.3f);
                else snare(mix, at(b0 + q), 0.12f, rng);
            }
            // The off-beat eighths are the louder ones, which gives the shaker its lilt.
            for (int e = 0; e < 8; ++e) shaker(mix, at(b0 + e * 0.5), e % 2 ? 0.10f : 0.06f, rng);
            break;
        case Beat::Rock:
            kick(mix, at(b0), 0.42f);
            kick(mix, at(b0 + 1.5), 0.3f);
            kick(mix, at(b0 + 2), 0.42f);
            snare(mix, at(b0 + 1), 0.28f, rng);
            snare(mix, at(b0 + 3), 0.28f, rng);
            for (int e = 0; e < 8; ++e) hat(mix, at(b0 + e * 0.5), e % 2 ? 0.07f : 0.11f, 0.05, rng);
            break;
        case Beat::Dance:
            for (int q = 0; q < 4; ++q) kick(mix, at(b0 + q), 0.4f);
            snare(mix, at(b0 + 1), 0.26f, rng);
            snare(mix, at(b0 + 3), 0.26f, rng);
            for (int s = 0; s < 16; ++s) {
                // The sixteenth halfway through each beat rings for 0.16 s like an open hat; the
                // others are short ticks.
                if (s % 4 == 2) hat(mix, at(b0 + s * 0.25), 0.09f, 0.16, rng);
                else hat(mix, at(b0 + s * 0.25), s % 2 ? 0.04f : 0.07f, 0.035, rng);
            }
            break;
        }
    }
    // `samples()` returns a reference to a member, so without the move the whole loop would be
    // copied.
    return std::move(mix.samples());
}

} // namespace sound
