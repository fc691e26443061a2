/*
 * Pairs resource paths with functions that make samples, brings the result to its final level and
 * turns it into WAV bytes. The catalogue is built once and holds no audio: a recipe's make runs
 * when render is called, which then picks the effect or music finish by the music flag. Both
 * finishes work in place and end in normalise, because the filtering and ramps before it change
 * the peak. encodeWav is a separate last step that takes samples already finished.
 */
#include "tools/sound/clips.hpp"

#include <algorithm>
#include <cmath>

#include "tools/sound/effects.hpp"

namespace sound {

namespace {

// Four cheerful loops of eight bars and one frantic one for the bonus game. Every bar of every
// melody adds up to four beats; the last bar leads back into the first.
const std::vector<std::pair<std::string, Song>>& songList() {
    // The chord string has to cover the same span as the melody: 8 bars of four beats, so its
    // lengths total 32. A bar may be shared, as F:2 G:2 does in the first song.
    static const std::vector<std::pair<std::string, Song>> list = {
        {"Audio/Music/idle_bgm",
         {126, 8, "C:4 Am:4 F:4 G:4 C:4 Em:4 F:2 G:2 C:4",
          "E5:1 G5:.5 E5:.5 C5:1 D5:.5 E5:.5 "
          "C5:1 A4:.5 C5:.5 E5:1.5 r:.5 "
          "F5:.5 E5:.5 D5:.5 C5:.5 A4:1 C5:1 "
          "D5:1.5 B4:.5 G4:1 r:1 "
          "E5:.5 G5:.5 C6:1 B5:.5 G5:.5 E5:1 "
          "G5:1 E5:.5 D5:.5 B4:1.5 r:.5 "
          "A4:.5 C5:.5 F5:1 D5:.5 G5:.5 B5:1 "
          "C6:1.5 G5:.5 E5:1 r:1",
          Lead::Marimba, Backing::MarimbaArp, BassLine::Roots, Beat::Light, 17}},
        {"Audio/Music/play_bgm_1",
         {150, 8, "C:4 G:4 Am:4 F:4 C:4 G:4 F:4 G:4",
          "G5:.5 G5:.5 E5:.5 G5:.5 C6:1 G5:1 "
          "B5:.5 A5:.5 G5:.5 D5:.5 G5:1.5 r:.5 "
          "A5:.5 C6:.5 B5:.5 A5:.5 E5:1 C5:1 "
          "F5:.5 A5:.5 G5:.5 F5:.5 E5:1 D5:1 "
          "E5:.5 G5:.5 C6:.5 E6:.5 D6:1 C6:1 "
          "B5:.5 D6:.5 B5:.5 G5:.5 D5:1.5 r:.5 "
          "A5:.5 F5:.5 A5:.5 C6:.5 B5:.5 A5:.5 G5:1 "
          "G5:1 A5:.5 B5:.5 D6:1 r:1",
          Lead::Square, Backing::OffbeatStabs, BassLine::Octaves, Beat::Rock, 23}},
        {"Audio/Music/play_bgm_2",
         {150, 8, "F:4 Dm:4 Bb:4 C:4 F:4 Dm:4 Bb:2 C:2 F:4",
          "C5:.5 F5:.5 A5:.5 F5:.5 C6:1 A5:1 "
          "D5:.5 F5:.5 A5:.5 D6:.5 C6:1 A5:1 "
          "Bb5:.5 A5:.5 G5:.5 F5:.5 D5:1 F5:1 "
          "E5:.5 G5:.5 C6:.5 Bb5:.5 A5:.5 G5:.5 E5:1 "
          "F5:.5 A5:.5 C6:.5 F6:.5 E6:1 C6:1 "
          "D6:.5 C6:.5 A5:.5 F5:.5 A5:1.5 r:.5 "
          "Bb5:.5 D6:.5 C6:.5 Bb5:.5 A5:.5 G5:.5 E5:1 "
          "F5:1.5 C5:.5 F5:1 r:1",
          Lead::Marimba, Backing::PulseArp16, BassLine::RootFifth, Beat::Rock, 29}},
        {"Audio/Music/play_bgm_3",
         {160, 8, "D:4 Bm:4 G:4 A:4 D:4 F#m:4 G:4 A:4",
          "F#5:.5 A5:.5 D6:.5 A5:.5 F#5:.5 A5:.5 D6:1 "
          "F#5:.5 B5:.5 D6:.5 B5:.5 F#5:1 D5:1 "
          "G5:.5 B5:.5 D6:.5 B5:.5 A5:.5 G5:.5 E5:1 "
          "E5:.5 A5:.5 C#6:.5 A5:.5 E6:1.5 r:.5 "
          "D6:.5 C#6:.5 B5:.5 A5:.5 F#5:1 A5:1 "
          "A5:.5 F#5:.5 C#6:.5 A5:.5 F#5:1.5 r:.5 "
          "B5:.5 A5:.5 G5:.5 F#5:.5 G5:.5 A5:.5 B5:1 "
          "C#6:1 E6:.5 C#6:.5 A5:1 r:1",
          Lead::NarrowPulse, Backing::MarimbaArp, BassLine::Octaves, Beat::Dance, 31}},
        {"Audio/Music/gold_durian_bgm",
         {168, 8, "G:4 C:4 D:4 G:4 G:4 C:4 D:4 D:4",
          "G5:.25 B5:.25 D6:.25 G6:.25 D6:.5 B5:.5 G5:.5 B5:.5 D6:1 "
          "E6:.5 D6:.5 C6:.5 G5:.5 E5:.5 G5:.5 C6:1 "
          "F#5:.5 A5:.5 D6:.5 F#6:.5 E6:.5 D6:.5 A5:1 "
          "B5:.5 G5:.5 D5:.5 G5:.5 B5:1.5 r:.5 "
          "G6:.5 F#6:.5 E6:.5 D6:.5 B5:.5 D6:.5 G6:1 "
          "E6:.5 G6:.5 E6:.5 C6:.5 G5:1 E5:1 "
          "D6:.5 E6:.5 F#6:.5 A6:.5 F#6:.5 E6:.5 D6:1 "
          "A5:.5 B5:.5 C6:.5 C#6:.5 D6:1 r:1",
          Lead::Bells, Backing::PulseArp16, BassLine::Octaves, Beat::Dance, 37}},
    };
    return list;
}

std::vector<Recipe> buildRecipes() {
    std::vector<Recipe> out;
    for (const auto& [path, song] : songList()) {
        // A structured binding can't portably be captured by a lambda before C++20. The named copy
        // can, and it gives the closure a Song of its own.
        const Song s = song;
        out.push_back({path, true, kMusicPeakDb, [s] { return renderSong(s); }});
    }
    auto effect = [&](const char* name, Samples (*make)(), double peak = kEffectPeakDb) {
        out.push_back({std::string("Audio/Sfx/") + name, false, peak, make});
    };
    effect("button_click", fx::buttonClick, kClickPeakDb);
    effect("die", fx::die);
    effect("fail", fx::fail);
    // The variants count from 0 but the paths from 1, so cutFruit(0) becomes cut_fruit_1.
    // Capturing v by value gives each closure its own number after the loop variable is gone.
    for (int v = 0; v < 4; ++v)
        out.push_back({"Audio/Sfx/cut_fruit_" + std::to_string(v + 1), false, kEffectPeakDb,
                       [v] { return fx::cutFruit(v); }});
    effect("cut_gold_durian", fx::cutGoldDurian);
    effect("start_game", fx::startGame);
    effect("win", fx::win);
    effect("end", fx::end);
    effect("open_shop", fx::openShop);
    effect("buy_success", fx::buySuccess);
    effect("buy_fail", fx::buyFail);
    effect("stone", fx::stone);
    effect("lightning", fx::lightning);
    effect("gold_durian_in", fx::goldDurianIn);
    effect("gold_durian_start", fx::goldDurianStart);
    effect("gold_durian_end", fx::goldDurianEnd);
    effect("gold_durian_get_coin", fx::goldDurianGetCoin);
    effect("loading_end", fx::loadingEnd);
    effect("bomb", fx::bomb);
    effect("cut_potion", fx::cutPotion);
    effect("get_skin", fx::getSkin);
    return out;
}

float peakOf(const Samples& s) {
    float p = 0.f;
    for (float v : s) p = std::max(p, std::abs(v));
    return p;
}

} // namespace

const std::vector<Recipe>& recipes() {
    static const std::vector<Recipe> list = buildRecipes();
    return list;
}

const std::vector<std::pair<std::string, Song>>& songs() { return songList(); }

// Scales by one factor so that the loudest sample lands on peakDb. At -1 dB the target is about
// 0.891, so a clip peaking at 0.5 is multiplied by about 1.78. Silent or empty clips return early,
// as their peak of zero can't be divided by.
void normalise(Samples& s, double peakDb) {
    const float peak = peakOf(s);
    if (peak <= 0.f) return;
    const float gain = dbToGain(peakDb) / peak;
    for (auto& v : s) v *= gain;
}

void finishEffect(Samples& s, double peakDb) {
    // A DC filter first: swept noise and saturated blasts may lean to one side.
    OnePole dc;
    for (auto& v : s) v = dc.high(v, 20.0);
    // A thousandth of the peak is 60 dB down. It is measured after the filter, so an offset can't
    // pass for sound and keep the tail alive.
    const float floor = peakOf(s) * 0.001f;
    std::size_t last = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (std::abs(s[i]) > floor) last = i;
    // Keeps one fade-out's worth of samples beyond the last audible one, so the ramp falls on the
    // quiet tail instead of the sound. With the last loud sample at index 10000, 10001 + 529
    // samples remain. The min stops a short clip from growing and leaves an empty one empty.
    s.resize(std::min(s.size(), last + 1 + std::size_t(toSamples(kFadeOut))));
    const long long n = (long long)s.size();
    for (long long i = 0; i < n; ++i) s[std::size_t(i)] *= edges(i, n, toSamples(kFadeIn), toSamples(kFadeOut));
    normalise(s, peakDb);
}

void finishMusic(Samples& s, double peakDb) {
    // The same DC filter as the effects, run round the loop twice: the first lap settles it to
    // the state it has at the loop's end, so the second, kept, starts from there and the seam
    // stays continuous. (Subtracting the mean would leave the quiet moments off zero.)
    OnePole dc;
    // The output is dropped on this lap; what counts is the state left in dc, so the same filter
    // object must serve both loops.
    for (float v : s) dc.low(v, 20.0);
    // Taking the low-passed part away leaves the high-passed signal. The length stays as rendered,
    // since trimming or ramps would break the loop.
    for (auto& v : s) v -= dc.low(v, 20.0);
    normalise(s, peakDb);
}

Samples render(const Recipe& recipe) {
    Samples s = recipe.make();
    if (recipe.music) finishMusic(s, recipe.peakDb);
    else finishEffect(s, recipe.peakDb);
    return s;
}

std::vector<std::uint8_t> encodeWav(const Samples& s, int rate) {
    std::vector<std::uint8_t> out;
    out.reserve(44 + s.size() * 2);
    auto text = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(t[i]));
    };
    // WAV stores numbers low byte first: 0x1234 goes out as 34 12. u32 relies on this and sends
    // its low half first.
    auto u16 = [&](std::uint32_t v) {
        out.push_back(std::uint8_t(v & 0xFF));
        out.push_back(std::uint8_t((v >> 8) & 0xFF));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const auto dataBytes = std::uint32_t(s.size() * 2);
    text("RIFF");
    // The RIFF size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk
    // and 8 for the data chunk's header make 36, plus the samples.
    u32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(std::uint32_t(rate));
    // Bytes per second: one channel of two bytes, so 44100 gives 88200. The next two fields are
    // the bytes per frame and the bits per sample, and all three must change together with the
    // sample format.
    u32(std::uint32_t(rate) * 2);
    u16(2);
    u16(16);
    text("data");
    u32(dataBytes);
    for (float v : s) {
        // Clamping first keeps the rounded value within 16 bits. The scale is symmetric: -1
        // becomes -32767, and 0.5 becomes 16384.
        const long q = std::lround(std::clamp(v, -1.f, 1.f) * 32767.f);
        // The narrowing casts keep the two's complement pattern of negative values, so -1 is
        // written as FF FF.
        u16(std::uint32_t(std::uint16_t(std::int16_t(q))));
    }
    return out;
}

} // namespace sound
