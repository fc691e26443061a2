#pragma once
// Voices shared by the music and the effects. Each renders one note onto a canvas, starting at
// `at` seconds, with its own attack and a ramp to silence at its end, so no note clicks.
#include "tools/sound/synth.hpp"

namespace sound {

// Wooden bar: a fundamental with the bar's high, quickly dying fourth and tenth partials.
void marimba(Canvas& c, double at, double hz, float amp, double decay = 0.7);
// Glockenspiel-like metal bar: inharmonic partials, long ring.
void bell(Canvas& c, double at, double hz, float amp, double decay = 1.2);
// Chiptune square or narrow pulse with a short decay to a sustain and a soft release; `vibrato`
// fades in on held notes.
void pulse(Canvas& c, double at, double length, double hz, float amp, double duty, double release = 0.04,
           bool vibrato = false);
// Brass-like saw whose brightness follows its loudness.
void brass(Canvas& c, double at, double length, double hz, float amp, double release = 0.09);
// Round triangle bass.
void bass(Canvas& c, double at, double length, double hz, float amp);

void kick(Canvas& c, double at, float amp);
void snare(Canvas& c, double at, float amp, Rng& rng);
// Closed (short `decay`) or open hi-hat.
void hat(Canvas& c, double at, float amp, double decay, Rng& rng);
// Soft band-passed noise tick.
void shaker(Canvas& c, double at, float amp, Rng& rng);

} // namespace sound
