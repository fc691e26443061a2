/*
 * Adds notes and drum hits to a canvas one sample at a time, so overlapping sounds sum and a
 * looping canvas carries their tails round to its start. The struck bars share one additive
 * routine fed with small tables, while the other voices run their own loop of oscillator or noise,
 * envelope and sometimes a filter. Oscillator and filter state is local to a call, so notes do not
 * affect each other. The noise drums are the exception: they draw from the caller's generator, so
 * the order of calls decides which noise each hit gets.
 */
#include "tools/sound/instruments.hpp"

namespace sound {

namespace {

constexpr double kRamp = 0.004; // seconds: the shortest attack and the end ramp of every note

// `ratio` multiplies the note's frequency, `amp` is a level before the note's own `amp`, and
// `decay` is a fraction of the note's decay time.
struct Partial {
    double ratio, amp, decay;
};

// Sums one sine per table row, each with its own exponential decay. The note lasts exactly `decay`
// seconds, by which time a row with decay 1.0 has fallen 60 dB and the end ramp takes the rest to
// zero.
template <std::size_t N>
void partials(Canvas& c, double at, double hz, float amp, double decay, const Partial (&p)[N], double attack) {
    const long long n = toSamples(decay);
    const long long start = toSamples(at);
    const long long in = toSamples(attack), out = toSamples(kRamp);
    Sine osc[N];
    double env[N], k[N];
    std::size_t used = 0;
    for (std::size_t j = 0; j < N; ++j) {
        // Stopping here drops the later rows too, so tables must list their ratios in rising
        // order. The limit is 19845 Hz: a marimba note above about 2046 Hz loses its 9.7 partial.
        if (hz * p[j].ratio >= 0.45 * kSampleRate) break; // partials past Nyquist would fold back
        osc[j] = Sine(hz * p[j].ratio);
        env[j] = p[j].amp;
        k[j] = decayFactor(decay * p[j].decay);
        used = j + 1;
    }
    for (long long i = 0; i < n; ++i) {
        double v = 0.0;
        for (std::size_t j = 0; j < used; ++j) {
            v += env[j] * osc[j].next();
            env[j] *= k[j];
        }
        c.add(start + i, float(v) * amp * edges(i, n, in, out));
    }
}

} // namespace

// With the default decay of 0.7 s the three partials last 0.7, 0.154 and 0.056 s, so the knock is
// bright and the ring is nearly a pure tone.
void marimba(Canvas& c, double at, double hz, float amp, double decay) {
    static constexpr Partial p[] = {{1.0, 1.0, 1.0}, {3.93, 0.28, 0.22}, {9.7, 0.07, 0.08}};
    partials(c, at, hz, amp, decay, p, 0.0015);
}

// The partial levels add up to 1.77, so a strike can briefly peak above `amp`.
void bell(Canvas& c, double at, double hz, float amp, double decay) {
    static constexpr Partial p[] = {{1.0, 1.0, 1.0}, {2.76, 0.45, 0.45}, {5.40, 0.22, 0.25}, {8.93, 0.1, 0.14}};
    partials(c, at, hz, amp, decay, p, 0.001);
}

void pulse(Canvas& c, double at, double length, double hz, float amp, double duty, double release, bool vibrato) {
    const long long n = toSamples(length + release);
    const long long hold = toSamples(length);
    const long long start = toSamples(at);
    const long long in = toSamples(kRamp);
    const long long rel = std::max(toSamples(release), toSamples(kRamp));
    Osc osc;
    OnePole tone;
    Sine lfo(5.5);
    for (long long i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        // A quick fall from the attack to a sustain of 0.65 keeps the notes plucky.
        double env = 0.65 + 0.35 * std::exp(-t * 18.0);
        // The half cosine scales whatever level the envelope has reached, so a note released early
        // does not jump.
        if (i >= hold) env *= 0.5 + 0.5 * std::cos(std::numbers::pi * double(i - hold) / double(rel));
        double f = hz;
        // The LFO first advances after 0.18 s and so starts from zero, which keeps the pitch
        // continuous. Depth grows to 0.2 semitone, about 1.2 percent, by 0.43 s.
        if (vibrato && t > 0.18) f *= std::pow(2.0, 0.2 / 12.0 * std::min((t - 0.18) * 4.0, 1.0) * lfo.next());
        const float v = tone.low(osc.pulse(f, duty), 7000.0);
        c.add(start + i, v * amp * float(env) * edges(i, n, in, 0));
    }
}

void brass(Canvas& c, double at, double length, double hz, float amp, double release) {
    const long long n = toSamples(length + release);
    const long long hold = toSamples(length);
    const long long start = toSamples(at);
    const long long rel = toSamples(release);
    // The second saw starts at another phase so the two edges do not coincide at the onset.
    Osc a, b(0.37);
    Svf filter;
    Sine lfo(5.0);
    for (long long i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        double env = std::min(t / 0.03, 1.0);                // a swell rather than a pluck
        env *= 0.8 + 0.2 * std::exp(-std::max(t - 0.03, 0.0) * 10.0);
        if (i >= hold) env *= 0.5 + 0.5 * std::cos(std::numbers::pi * double(i - hold) / double(rel));
        const double wobble = t > 0.25 ? std::pow(2.0, 0.12 / 12.0 * lfo.next()) : 1.0;
        // Two saws a few cents apart give the body; the cutoff opens with the swell: "bwah".
        const double raw = 0.5 * (a.saw(hz * wobble * 1.003) + b.saw(hz * wobble * 0.997));
        // The cutoff follows the envelope: a 200 Hz note opens from 300 Hz to 1500 Hz at the peak,
        // then settles towards 1260 Hz.
        const float v = filter.run(float(raw), hz * (1.5 + 6.0 * env), 0.8).low;
        // No edge ramps are needed, since the envelope itself rises from zero and the release
        // falls back to it.
        c.add(start + i, v * amp * float(env) * edges(i, n, 0, 0));
    }
}

void bass(Canvas& c, double at, double length, double hz, float amp) {
    const double release = 0.03;
    const long long n = toSamples(length + release);
    const long long hold = toSamples(length);
    const long long start = toSamples(at);
    const long long rel = toSamples(release);
    Osc osc;
    // This sine runs at the note's own pitch, not an octave below; it strengthens the fundamental.
    Sine sub(hz);
    for (long long i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        double env = 0.75 + 0.25 * std::exp(-t * 12.0);
        if (i >= hold) env *= 0.5 + 0.5 * std::cos(std::numbers::pi * double(i - hold) / double(rel));
        const float v = 0.7f * osc.triangle(hz) + 0.3f * sub.next();
        // The triangle starts at its lowest point, -1, so without the 3 ms fade-in each note would
        // open with a click.
        c.add(start + i, v * amp * float(env) * edges(i, n, toSamples(0.003), 0));
    }
}

void kick(Canvas& c, double at, float amp) {
    const long long n = toSamples(0.32);
    const long long start = toSamples(at);
    Osc osc;
    const double k = decayFactor(0.32);
    double env = 1.0;
    for (long long i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        // Pitch falls from 158 Hz towards 48 Hz and is near 90 Hz after 30 ms. `Osc` accumulates
        // phase, so the sweep has no jumps; `Sine` has a fixed frequency.
        const double hz = 48.0 + 110.0 * std::exp(-t * 32.0); // the drop is what reads as a thump
        const float v = osc.sine(hz) * float(env);
        env *= k;
        c.add(start + i, v * amp * edges(i, n, toSamples(0.0007), toSamples(kRamp)));
    }
}

void snare(Canvas& c, double at, float amp, Rng& rng) {
    const long long n = toSamples(0.2);
    const long long start = toSamples(at);
    Sine body(188.0);
    OnePole hp;
    double toneEnv = 0.5, noiseEnv = 1.0;
    // The tone dies in 0.09 s and the noise in 0.2 s, leaving only hiss in the tail.
    const double kt = decayFactor(0.09), kn = decayFactor(0.2);
    for (long long i = 0; i < n; ++i) {
        const double v = toneEnv * body.next() + noiseEnv * hp.high(rng.bipolar(), 1200.0);
        toneEnv *= kt;
        noiseEnv *= kn;
        c.add(start + i, float(v) * amp * edges(i, n, toSamples(0.0007), toSamples(kRamp)));
    }
}

void hat(Canvas& c, double at, float amp, double decay, Rng& rng) {
    const long long n = toSamples(decay);
    const long long start = toSamples(at);
    OnePole h1, h2;
    double env = 1.0;
    const double k = decayFactor(decay);
    for (long long i = 0; i < n; ++i) {
        // Two one-pole stages in series cut the lows more steeply than one could.
        const float v = h2.high(h1.high(rng.bipolar(), 6500.0), 6500.0);
        c.add(start + i, v * float(env) * amp * edges(i, n, toSamples(0.0005), toSamples(0.002)));
        env *= k;
    }
}

void shaker(Canvas& c, double at, float amp, Rng& rng) {
    const long long n = toSamples(0.07);
    const long long start = toSamples(at);
    Svf band;
    for (long long i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        // The product peaks at 12 ms at about 0.52, so the tick is roughly half as loud as `amp`
        // suggests.
        const double env = std::min(t / 0.012, 1.0) * std::exp(-t * 55.0);
        const float v = band.run(rng.bipolar(), 5200.0, 1.2).band;
        c.add(start + i, v * float(env) * amp * edges(i, n, 0, toSamples(0.003)));
    }
}

} // namespace sound
