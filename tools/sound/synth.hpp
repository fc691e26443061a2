#pragma once
// The building blocks of the game's sounds: deterministic noise, band-limited oscillators,
// filters and envelopes, and a canvas that notes are rendered onto. Everything is plain float
// maths on 44.1 kHz mono samples; the same code gives the same bytes on every build.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace sound {

inline constexpr int kSampleRate = 44100;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;
using Samples = std::vector<float>;

inline long long toSamples(double seconds) { return std::llround(seconds * kSampleRate); }
inline double midiHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }
inline float dbToGain(double db) { return float(std::pow(10.0, db / 20.0)); }

// xorshift32: the standard library's distributions may differ from one library version to the
// next; this gives the same numbers everywhere.
class Rng {
public:
    explicit Rng(std::uint32_t seed) : s_(seed ? seed : 0x9E3779B9u) {}
    std::uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    float uniform() { return float(next() >> 8) * (1.f / 16777216.f); } // [0, 1)
    float bipolar() { return uniform() * 2.f - 1.f; }
    float range(float a, float b) { return a + (b - a) * uniform(); }

private:
    std::uint32_t s_;
};

// Where notes land. A loop canvas wraps whatever runs past its end back onto its start, so the
// tails of the last bar sound under the first one and the seam of the loop is continuous.
class Canvas {
public:
    Canvas(double seconds, bool wrap) : data_(std::size_t(toSamples(seconds)), 0.f), wrap_(wrap) {}
    explicit Canvas(std::size_t samples, bool wrap) : data_(samples, 0.f), wrap_(wrap) {}

    std::size_t size() const { return data_.size(); }
    bool wraps() const { return wrap_; }
    void add(long long index, float v) {
        const auto n = (long long)data_.size();
        if (wrap_) {
            index %= n;
            if (index < 0) index += n;
        } else if (index < 0 || index >= n) {
            return;
        }
        data_[std::size_t(index)] += v;
    }
    // Adds `other` scaled, starting at `offset` samples.
    void mix(const Canvas& other, float gain, long long offset = 0) {
        for (std::size_t i = 0; i < other.size(); ++i) add(offset + (long long)i, other.data_[i] * gain);
    }
    float operator[](std::size_t i) const { return data_[i]; }
    float& operator[](std::size_t i) { return data_[i]; }
    Samples& samples() { return data_; }
    const Samples& samples() const { return data_; }

private:
    Samples data_;
    bool wrap_;
};

// A sine by rotation: cheap enough for every partial of every note.
class Sine {
public:
    explicit Sine(double hz = 0.0, double phase = 0.0)
        : re_(std::cos(phase)), im_(std::sin(phase)), cr_(std::cos(kTwoPi * hz / kSampleRate)),
          ci_(std::sin(kTwoPi * hz / kSampleRate)) {}
    float next() {
        const double v = im_;
        const double r = re_ * cr_ - im_ * ci_;
        im_ = re_ * ci_ + im_ * cr_;
        re_ = r;
        return float(v);
    }

private:
    double re_, im_, cr_, ci_;
};

// Polynomial band-limited step: takes the worst aliasing off the edges of pulse and saw waves.
inline double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Phase-accumulating oscillator with a frequency that may change every sample.
class Osc {
public:
    explicit Osc(double phase = 0.0) : phase_(phase) {}
    // Pulse of duty `duty`, with its DC removed (a narrow pulse otherwise thumps at every note edge).
    float pulse(double hz, double duty) {
        const double dt = hz / kSampleRate;
        double v = phase_ < duty ? 1.0 : -1.0;
        v += polyBlep(phase_, dt);
        double t2 = phase_ + 1.0 - duty;
        t2 -= std::floor(t2);
        v -= polyBlep(t2, dt);
        advance(dt);
        return float(v - (2.0 * duty - 1.0));
    }
    float saw(double hz) {
        const double dt = hz / kSampleRate;
        const double v = 2.0 * phase_ - 1.0 - polyBlep(phase_, dt);
        advance(dt);
        return float(v);
    }
    float triangle(double hz) {
        const double v = 1.0 - 4.0 * std::abs(phase_ - 0.5);
        advance(hz / kSampleRate);
        return float(v);
    }
    float sine(double hz) {
        const double v = std::sin(kTwoPi * phase_);
        advance(hz / kSampleRate);
        return float(v);
    }

private:
    void advance(double dt) {
        phase_ += dt;
        phase_ -= std::floor(phase_);
    }
    double phase_;
};

// One-pole low-pass; `hz` may change per call.
class OnePole {
public:
    float low(float x, double hz) {
        const double a = 1.0 - std::exp(-kTwoPi * hz / kSampleRate);
        y_ += a * (double(x) - y_);
        return float(y_);
    }
    float high(float x, double hz) { return x - low(x, hz); }

private:
    double y_ = 0.0;
};

// Trapezoidal state-variable filter: stable at any cutoff below Nyquist, swept freely.
class Svf {
public:
    struct Out {
        float low, band, high;
    };
    Out run(float x, double hz, double q) {
        hz = std::clamp(hz, 10.0, 0.45 * kSampleRate);
        const double g = std::tan(std::numbers::pi * hz / kSampleRate);
        const double k = 1.0 / q;
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;
        const double v3 = double(x) - ic2_;
        const double v1 = a1 * ic1_ + a2 * v3;
        const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        return {float(v2), float(v1), float(double(x) - k * v1 - v2)};
    }

private:
    double ic1_ = 0.0, ic2_ = 0.0;
};

// Raised-cosine ramps at both ends of a span of `n` samples: 0 at the first and past the last.
inline float edges(long long i, long long n, long long fadeIn, long long fadeOut) {
    float g = 1.f;
    if (fadeIn > 0 && i < fadeIn) g *= float(0.5 - 0.5 * std::cos(std::numbers::pi * double(i) / double(fadeIn)));
    const long long fromEnd = n - 1 - i;
    if (fadeOut > 0 && fromEnd < fadeOut)
        g *= float(0.5 - 0.5 * std::cos(std::numbers::pi * double(std::max(fromEnd, 0LL)) / double(fadeOut)));
    return g;
}

// Exponential decay that reaches -60 dB after `seconds`, as a per-sample factor.
inline double decayFactor(double seconds) { return std::exp(std::log(0.001) / (seconds * kSampleRate)); }

} // namespace sound
