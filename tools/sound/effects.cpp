/*
 * Synthesises the game's sound effects by mixing short layers of noise, gliding tones and
 * instrument notes. A public function takes a blank canvas of fixed length, adds its layers at
 * offsets in seconds and moves the samples out. Those that need randomness seed an Rng with a
 * fixed number, so a clip comes out the same on each run. The helpers share that generator by
 * reference, which means that adding, removing or reordering random layers changes the ones after
 * them. Levels here matter relative to one another, because the finishing step rescales the whole
 * clip.
 */
#include "tools/sound/effects.hpp"

#include "tools/sound/instruments.hpp"

namespace sound::fx {

namespace {

// Exponential glide from `from` to `to` over `seconds`, then held.
double glide(double t, double seconds, double from, double to) {
    // Equal times give equal pitch ratios, as the ear expects: 900 to 110 Hz passes about 315 Hz
    // halfway, not 505. Both ends must be above zero, and so must seconds.
    return from * std::pow(to / from, std::min(t / seconds, 1.0));
}

// Noise through a band-pass swept from `from` to `to` Hz: swishes, whooshes, slices.
void noiseBand(Canvas& c, double at, double length, double from, double to, double q, float amp, double attack,
               double decay, Rng& rng) {
    const long long n = toSamples(length), start = toSamples(at);
    Svf f;
    for (long long i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        // A straight rise to 1 over attack, then a fall to about 37% for each further decay
        // seconds. The inner max holds the exponential at 1 until the rise is over. attack must be
        // above zero, or the first sample would divide zero by zero.
        const double env = std::min(t / attack, 1.0) * std::exp(-std::max(t - attack, 0.0) / decay);
        // The centre frequency is worked out afresh for each sample, so the sweep has no steps and
        // reaches `to` as the layer ends.
        const float v = f.run(rng.bipolar(), glide(t, length, from, to), q).band;
        // No fade-in is needed as the attack starts from zero, but the exponential never gets
        // there, so the last 4 ms are ramped down to avoid a click.
        c.add(start + i, v * amp * float(env) * edges(i, n, 0, toSamples(0.004)));
    }
}

// Low-passed noise with a swept cutoff: rumble, juice, the body of an explosion.
void noiseLow(Canvas& c, double at, double length, double from, double to, float amp, double attack, double decay,
              Rng& rng) {
    const long long n = toSamples(length), start = toSamples(at);
    Svf f;
    for (long long i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        // Same envelope as in noiseBand, with the same need for a positive attack.
        const double env = std::min(t / attack, 1.0) * std::exp(-std::max(t - attack, 0.0) / decay);
        const float v = f.run(rng.bipolar(), glide(t, length, from, to), 0.7).low;
        c.add(start + i, v * amp * float(env) * edges(i, n, 0, toSamples(0.004)));
    }
}

// A sine or square gliding in pitch, with a fast attack and an exponential fall.
void sweep(Canvas& c, double at, double length, double from, double to, float amp, double decay, double duty = 0,
           double wobbleHz = 0, double wobbleDepth = 0) {
    const long long n = toSamples(length), start = toSamples(at);
    Osc osc;
    Sine wob(wobbleHz);
    OnePole tone;
    for (long long i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        double hz = glide(t, length, from, to);
        // Vibrato as a fraction of the current pitch, so it narrows in Hz as the tone falls. The
        // slice's depth of 0.06 moves it 6% either way.
        if (wobbleHz > 0) hz *= 1.0 + wobbleDepth * wob.next();
        // duty picks the waveform: zero, the default, gives a sine, and anything above it a pulse
        // of that width with its harsh top softened by the low-pass.
        const float raw = duty > 0 ? tone.low(osc.pulse(hz, duty), 5000.0) : osc.sine(hz);
        // This starts at full level, so the 2 ms ramp in the next line is the whole attack.
        const double env = std::exp(-t / decay);
        c.add(start + i, raw * amp * float(env) * edges(i, n, toSamples(0.002), toSamples(0.006)));
    }
}

// Short rising sine chirps: drops and bubbles.
void bubbles(Canvas& c, double from, double to, int count, double lowHz, double highHz, float amp, Rng& rng) {
    for (int k = 0; k < count; ++k) {
        // Spreads the chirps evenly with both ends included, then shifts each by up to 10 ms.
        // Three chirps from 0.05 to 0.21 aim at 0.05, 0.13 and 0.21. A single chirp goes to
        // `from`, which avoids dividing by zero.
        const double at = from + (to - from) * (count > 1 ? double(k) / (count - 1) : 0.0) + rng.range(-0.01f, 0.01f);
        const double hz = rng.range(float(lowHz), float(highHz));
        // Later chirps are quieter, though they stay above half level: the last of six has 0.58 of
        // amp.
        const float a = amp * (1.f - 0.5f * float(k) / float(std::max(count, 1)));
        // The random shift can push a chirp before the start of the clip, hence the max. Its pitch
        // rises to 2.2 times the start, a little over an octave.
        sweep(c, std::max(at, 0.0), 0.045, hz, hz * 2.2, a, 0.018);
    }
}

// Brief broadband crack: the first milliseconds of hits and blasts.
void crack(Canvas& c, double at, double length, float amp, double highPass, Rng& rng) {
    const long long n = toSamples(length), start = toSamples(at);
    OnePole hp;
    for (long long i = 0; i < n; ++i) {
        // The decay is tied to the length, so a crack of any duration has dropped to about 4% at
        // its end, where the ramp takes over.
        const double env = std::exp(-double(i) / (0.3 * double(n)));
        c.add(start + i, hp.high(rng.bipolar(), highPass) * amp * float(env) * edges(i, n, toSamples(0.0004), toSamples(0.002)));
    }
}

// Random little bell blips over a span: sparkle.
void sparkle(Canvas& c, double from, double to, int count, float amp, Rng& rng) {
    for (int k = 0; k < count; ++k) {
        const double at = rng.range(float(from), float(to));
        // Falls from 1 at `from` to 0.3 at `to`, following a blip's time and not its index, since
        // times are drawn in no order. `to` must lie after `from`.
        const float fade = 1.f - 0.7f * float((at - from) / (to - from));
        bell(c, at, rng.range(2200.f, 5200.f), amp * fade, 0.22);
    }
}

// The blade through the skin, the squelch of the flesh and a little juice.
void slice(Canvas& c, double scale, double squelchHz, float amp, Rng& rng) {
    // Band-passed noise carries far less energy than a tone of the same peak: hence the gains.
    noiseBand(c, 0.0, 0.13, 5600 * scale, 1700 * scale, 1.4, 2.6f * amp, 0.003, 0.04, rng);
    // The flesh answers 12 ms after the blade, and the juice follows at 20 ms. scale shifts the
    // blade's noise alone; the squelch has its own pitch and drops to 40% of it, 620 to 248 Hz for
    // the first fruit.
    sweep(c, 0.012, 0.15, squelchHz, squelchHz * 0.4, 0.4f * amp, 0.05, 0, 38.0, 0.06);
    noiseLow(c, 0.02, 0.2, 1600, 700, 1.6f * amp, 0.012, 0.055, rng);
}

Canvas canvas(double seconds) { return Canvas(std::size_t(toSamples(seconds)), false); }

} // namespace

Samples buttonClick() {
    Canvas c = canvas(0.08);
    Rng rng(11);
    sweep(c, 0.0, 0.075, 1750, 1150, 0.8f, 0.016);
    // A 6 ms tick of noise gives the click its edge; the falling sine above carries its pitch.
    noiseLow(c, 0.0, 0.006, 5000, 3000, 0.9f, 0.0005, 0.0015, rng);
    return std::move(c.samples());
}

Samples cutFruit(int variant) {
    static constexpr double squelch[] = {620, 540, 700, 480};
    static constexpr double scale[] = {1.0, 0.85, 1.15, 0.92};
    // The remainder of a negative number is negative in C++, so 4 is added before the second one:
    // -1 becomes 3, a valid index into both tables.
    const int v = ((variant % 4) + 4) % 4;
    Canvas c = canvas(0.34);
    // Seeded from the unwrapped variant: 0 and 4 share scale and squelch but get different noise.
    Rng rng(std::uint32_t(101 + variant * 7919));
    slice(c, scale[v], squelch[v], 1.f, rng);
    bubbles(c, 0.05, 0.21, 3 + v % 2, 1100, 2500, 0.16f, rng);
    return std::move(c.samples());
}

Samples cutGoldDurian() {
    Canvas c = canvas(0.95);
    Rng rng(202);
    slice(c, 0.75, 380, 0.9f, rng);
    const double notes[] = {88, 92, 95, 100}; // E6 G#6 B6 E7
    for (int k = 0; k < 4; ++k) bell(c, 0.05 + 0.06 * k, midiHz(notes[k]), 0.32f, 0.6);
    sparkle(c, 0.15, 0.7, 10, 0.07f, rng);
    return std::move(c.samples());
}

Samples cutPotion() {
    Canvas c = canvas(0.6);
    Rng rng(303);
    slice(c, 1.1, 560, 0.7f, rng);
    bell(c, 0.01, 2350, 0.22f, 0.35);
    bubbles(c, 0.06, 0.36, 6, 500, 1100, 0.3f, rng);
    return std::move(c.samples());
}

Samples startGame() {
    Canvas c = canvas(0.8);
    Rng rng(404);
    const double notes[] = {72, 76, 79}; // C5 E5 G5
    // The notes start every 65 ms, and the longer C6 below comes in at 0.195, the fourth step of
    // that same grid.
    for (int k = 0; k < 3; ++k) pulse(c, 0.065 * k, 0.055, midiHz(notes[k]), 0.4f, 0.5, 0.012);
    pulse(c, 0.195, 0.22, midiHz(84), 0.45f, 0.5, 0.25);
    bell(c, 0.195, midiHz(91), 0.2f, 0.5);
    // The slow attack makes the whoosh peak at 0.2 s, just as the top note lands.
    noiseBand(c, 0.0, 0.32, 400, 4200, 1.2, 0.3f, 0.2, 0.05, rng);
    return std::move(c.samples());
}

Samples win() {
    Canvas c = canvas(2.5);
    Rng rng(505);
    // Ta-ta-ta-taaa, ta-taaaa: G4 C5 E5 G5 .. E5 G5, the last one a full C major chord.
    const struct {
        double at, len;
        int midi;
    } line[] = {{0.0, 0.1, 67}, {0.11, 0.1, 72}, {0.22, 0.1, 76}, {0.33, 0.3, 79}, {0.7, 0.12, 76}, {0.85, 1.15, 79}};
    // The length test singles out the final note, which alone lasts over a second and so gets the
    // long release.
    for (const auto& n : line) brass(c, n.at, n.len, midiHz(n.midi), 0.45f, n.len > 1 ? 0.4 : 0.09);
    brass(c, 0.85, 1.15, midiHz(76), 0.3f, 0.4);
    brass(c, 0.85, 1.15, midiHz(72), 0.3f, 0.4);
    brass(c, 0.85, 1.15, midiHz(48), 0.35f, 0.4);
    kick(c, 0.0, 0.5f);
    kick(c, 0.33, 0.5f);
    kick(c, 0.85, 0.7f);
    // A roll growing from 0.08 to 0.28. Its last hit is at 0.80, so the next step would be the
    // chord at 0.85.
    for (int k = 0; k < 6; ++k) snare(c, 0.55 + 0.05 * k, 0.08f + 0.04f * float(k), rng);
    hat(c, 0.85, 0.28f, 1.3, rng);
    // Spreads C7, E7 and G7 over the chord, 40 ms apart.
    for (int k = 0; k < 3; ++k) bell(c, 0.85 + 0.04 * k, midiHz(96 + (k == 1 ? 4 : k == 2 ? 7 : 0)), 0.1f, 0.9);
    return std::move(c.samples());
}

Samples fail() {
    Canvas c = canvas(1.9);
    // Wah, wah, wah, waaah: G4 F#4 F4 E4.
    const int notes[] = {67, 66, 65, 64};
    for (int k = 0; k < 4; ++k) {
        const double len = k == 3 ? 0.75 : 0.24;
        const double release = k == 3 ? 0.3 : 0.09;
        brass(c, 0.3 * k, len, midiHz(notes[k]), 0.5f, release);
        // An octave below at half the level thickens the tone without moving the tune.
        brass(c, 0.3 * k, len, midiHz(notes[k] - 12), 0.25f, release);
    }
    return std::move(c.samples());
}

Samples die() {
    Canvas c = canvas(0.75);
    sweep(c, 0.0, 0.7, 900, 110, 0.55f, 0.3, 0.5);
    kick(c, 0.0, 0.6f);
    return std::move(c.samples());
}

Samples end() {
    Canvas c = canvas(1.8);
    const int run[] = {67, 71, 74}; // G4 B4 D5
    for (int k = 0; k < 3; ++k) marimba(c, 0.15 * k, midiHz(run[k]), 0.45f, 0.5);
    // The run outlines G major and this chord is C major, so the phrase resolves; the marimba's
    // low C3 supports it.
    for (int m : {72, 76, 79, 84}) bell(c, 0.5, midiHz(m), 0.17f, 1.2);
    marimba(c, 0.5, midiHz(48), 0.5f, 1.1);
    return std::move(c.samples());
}

Samples openShop() {
    Canvas c = canvas(0.65);
    Rng rng(606);
    // Marimba and bell strike together on both notes, E6 then A6: one gives the knock, the other
    // the ring.
    marimba(c, 0.0, midiHz(88), 0.4f, 0.35);
    bell(c, 0.0, midiHz(88), 0.2f, 0.3);
    marimba(c, 0.1, midiHz(93), 0.45f, 0.5);
    bell(c, 0.1, midiHz(93), 0.25f, 0.5);
    noiseBand(c, 0.0, 0.12, 2500, 6000, 2.0, 0.12f, 0.03, 0.03, rng);
    return std::move(c.samples());
}

Samples buySuccess() {
    Canvas c = canvas(0.85);
    Rng rng(707);
    pulse(c, 0.0, 0.065, midiHz(83), 0.35f, 0.25, 0.01);  // B5
    pulse(c, 0.07, 0.3, midiHz(88), 0.35f, 0.25, 0.3);    // E6
    bell(c, 0.07, midiHz(100), 0.12f, 0.6);
    bell(c, 0.16, midiHz(95), 0.12f, 0.5);
    sparkle(c, 0.1, 0.55, 6, 0.06f, rng);
    return std::move(c.samples());
}

Samples buyFail() {
    Canvas c = canvas(0.5);
    // Two copies 1.5% apart rub against each other. Their fundamentals differ by about 3 Hz, but
    // the fifth harmonics beat at about 15 Hz, which sounds rough.
    for (double detune : {1.0, 1.015}) {
        pulse(c, 0.0, 0.12, 196.0 * detune, 0.3f, 0.25, 0.02);
        pulse(c, 0.16, 0.24, 147.0 * detune, 0.3f, 0.25, 0.05);
    }
    return std::move(c.samples());
}

Samples stone() {
    Canvas c = canvas(0.42);
    Rng rng(808);
    crack(c, 0.0, 0.004, 1.f, 300, rng);
    // The rock's own ring: inharmonic modes that die almost at once.
    const struct {
        double hz, decay;
        float amp;
    } modes[] = {{410, 0.16, 0.6f}, {1090, 0.09, 0.45f}, {1830, 0.06, 0.3f}, {2870, 0.04, 0.2f}};
    // The table lists times to fall by 60 dB, while sweep wants the time to fall to 1/e. The ratio
    // is ln(1000), about 6.9, so 0.16 s becomes 0.023 s.
    for (const auto& m : modes) sweep(c, 0.0, 0.3, m.hz, m.hz * 0.985, m.amp, m.decay / 6.9);
    sweep(c, 0.0, 0.2, 120, 70, 0.5f, 0.04);
    // Crunch: grit breaking off after the hit.
    for (int k = 0; k < 9; ++k) {
        const double at = rng.range(0.004f, 0.14f);
        const double hz = rng.range(1800.f, 4000.f);
        // The level drops with k, from 0.5 to 0.18, while the times are random, so a late grain
        // may be louder than an early one.
        noiseBand(c, at, rng.range(0.004f, 0.009f), hz, hz * 0.8, 2.0, 0.5f - 0.04f * float(k), 0.0005, 0.003, rng);
    }
    return std::move(c.samples());
}

Samples lightning() {
    Canvas c = canvas(1.1);
    Rng rng(909);
    crack(c, 0.0, 0.012, 0.6f, 2000, rng);
    // The zap: a saw falling from a whine to a buzz, its pitch jittering like an arc.
    {
        const long long n = toSamples(0.4);
        Osc osc;
        Svf band;
        double jitter = 1.0;
        for (long long i = 0; i < n; ++i) {
            const double t = double(i) / kSampleRate;
            // A new factor every 10 ms, held in between, makes the pitch jump instead of drift.
            // Index 0 passes the test too, so the first stretch is already jittered.
            if (i % toSamples(0.01) == 0) jitter = rng.range(0.7f, 1.3f);
            const double hz = glide(t, 0.25, 2200, 150) * jitter;
            // The band sits at 2.5 times the jittered pitch, so it moves with the saw and keeps
            // favouring the harmonics around the second and third.
            const float v = band.run(osc.saw(hz), hz * 2.5, 0.9).band;
            c.add(i, v * 1.3f * float(std::exp(-t / 0.14)) * edges(i, n, toSamples(0.002), toSamples(0.01)));
        }
    }
    // Crackle: sparse sparks, fewer as the bolt dies.
    for (int k = 0; k < 28; ++k) {
        // The power crowds the sparks towards the start: a middle draw of 0.5 lands at about 0.175
        // s, not 0.26.
        const double at = 0.01 + 0.5 * std::pow(rng.uniform(), 1.6);
        crack(c, at, 0.002, rng.range(0.15f, 0.35f) * float(1.0 - at), 3000, rng);
    }
    noiseLow(c, 0.0, 1.1, 320, 120, 3.5f, 0.04, 0.3, rng);
    return std::move(c.samples());
}

Samples goldDurianIn() {
    Canvas c = canvas(1.25);
    Rng rng(1010);
    const int run[] = {79, 81, 83, 86, 88, 91, 93, 95, 98}; // G major pentatonic upward
    // The bells grow from 0.12 to 0.32 as they climb, so the run builds up to its top note.
    for (int k = 0; k < 9; ++k) bell(c, 0.055 * k, midiHz(run[k]), 0.12f + 0.025f * float(k), 0.6);
    noiseBand(c, 0.0, 0.5, 600, 6000, 1.5, 0.2f, 0.3, 0.1, rng);
    return std::move(c.samples());
}

Samples goldDurianStart() {
    Canvas c = canvas(0.8);
    Rng rng(1111);
    for (int m : {55, 59, 62, 67}) brass(c, 0.0, 0.16, midiHz(m), 0.3f);
    kick(c, 0.0, 0.7f);
    hat(c, 0.0, 0.3f, 0.6, rng);
    bell(c, 0.02, midiHz(91), 0.2f, 0.6);
    return std::move(c.samples());
}

Samples goldDurianEnd() {
    Canvas c = canvas(1.45);
    const int run[] = {91, 88, 86, 83, 81, 79}; // G6 down to G5
    for (int k = 0; k < 6; ++k) bell(c, 0.08 * k, midiHz(run[k]), 0.22f, 0.45);
    for (int m : {55, 59, 62}) marimba(c, 0.55, midiHz(m), 0.3f, 0.8);
    // Repeats the run's last note, G5, over a low G major chord, closing the phrase on its
    // keynote.
    bell(c, 0.55, midiHz(79), 0.25f, 0.9);
    return std::move(c.samples());
}

Samples goldDurianGetCoin() {
    Canvas c = canvas(0.38);
    // The same B5 to E6 step as in buySuccess, but shorter and without the sparkle.
    pulse(c, 0.0, 0.05, midiHz(83), 0.4f, 0.25, 0.008);
    pulse(c, 0.055, 0.08, midiHz(88), 0.4f, 0.25, 0.22);
    bell(c, 0.055, midiHz(100), 0.1f, 0.3);
    return std::move(c.samples());
}

Samples loadingEnd() {
    Canvas c = canvas(0.75);
    Rng rng(1212);
    // The whoosh crests at 0.25 s, between the two bells, so they seem to come out of it.
    noiseBand(c, 0.0, 0.35, 300, 3000, 1.3, 0.35f, 0.25, 0.05, rng);
    bell(c, 0.2, midiHz(84), 0.3f, 0.45);
    bell(c, 0.28, midiHz(91), 0.25f, 0.45);
    return std::move(c.samples());
}

Samples bomb() {
    Canvas body = canvas(1.7);
    Rng rng(1313);
    crack(body, 0.0, 0.015, 0.8f, 150, rng);
    // The sine gives the weight on good speakers; the noise, swept down from 2.5 kHz, is what a
    // phone or laptop speaker can actually reproduce.
    sweep(body, 0.0, 1.6, 150, 40, 0.8f, 0.4);
    noiseLow(body, 0.0, 1.6, 2500, 150, 3.2f, 0.004, 0.35, rng);
    for (int k = 0; k < 6; ++k) {
        const double at = rng.range(0.2f, 0.6f);
        noiseBand(body, at, 0.02, 1500, 900, 1.5, 0.08f, 0.001, 0.006, rng);
    }
    // Saturation rounds the peak of the blast and keeps the low end loud.
    for (auto& s : body.samples()) s = std::tanh(1.6f * s) / std::tanh(1.6f);
    return std::move(body.samples());
}

Samples getSkin() {
    Canvas c = canvas(1.45);
    Rng rng(1414);
    const int run[] = {72, 76, 79, 84, 88}; // C5 E5 G5 C6 E6
    for (int k = 0; k < 5; ++k) {
        pulse(c, 0.075 * k, 0.06, midiHz(run[k]), 0.22f, 0.25, 0.03);
        // Each bell doubles its pulse an octave higher; the run ends at 0.3 s, leaving a short
        // breath before the chord at 0.4.
        bell(c, 0.075 * k, midiHz(run[k] + 12), 0.15f, 0.4);
    }
    for (int m : {84, 88, 91}) bell(c, 0.4, midiHz(m), 0.2f, 0.95);
    sparkle(c, 0.4, 1.1, 14, 0.08f, rng);
    // Starts at 0.3 s with a 0.1 s attack, so the shimmer is fullest exactly when the chord is
    // struck.
    noiseBand(c, 0.3, 0.5, 2000, 7000, 2.0, 0.1f, 0.1, 0.12, rng);
    return std::move(c.samples());
}

} // namespace sound::fx
