// The music and effects the build synthesised, read back from the generated asset folder: they
// are what the synthesiser makes today, in the format the game reads, below full scale, without
// clicks at their ends or seams in their loops; and the audio manager's template names one for
// every sound the game plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/audio/m_audio_manager.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "tools/sound/clips.hpp"
#include "tools/sound/music.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path generated = ORCHARD_GENERATED_ASSET_DIR;

std::vector<std::uint8_t> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Wav {
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<std::int16_t> samples;
};

// A general RIFF walk, not a mirror of the writer: any chunk order, any extra chunks.
bool parseWav(const std::vector<std::uint8_t>& b, Wav& w) {
    auto u16 = [&](std::size_t at) { return unsigned(b[at]) | unsigned(b[at + 1]) << 8; };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" || std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return false;
    if (u32(4) + 8 != b.size()) return false;
    bool fmt = false, data = false;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + 4));
        const std::size_t size = u32(at + 4);
        if (at + 8 + size > b.size()) return false;
        if (id == "fmt " && size >= 16) {
            w.format = int(u16(at + 8));
            w.channels = int(u16(at + 10));
            w.rate = int(u32(at + 12));
            w.bits = int(u16(at + 22));
            fmt = true;
        } else if (id == "data") {
            for (std::size_t i = 0; i + 1 < size; i += 2) w.samples.push_back(std::int16_t(u16(at + 8 + i)));
            data = true;
        }
        at += 8 + size + (size & 1);
    }
    return fmt && data;
}

struct Shipped {
    sound::Recipe recipe;
    Wav wav;
    std::size_t bytes = 0;
};

// Every recipe's file as the build wrote it.
const std::vector<Shipped>& shipped() {
    static const std::vector<Shipped> all = [] {
        std::vector<Shipped> out;
        for (const auto& r : sound::recipes()) {
            Shipped s{r, {}, 0};
            const auto bytes = readBytes(generated / (r.path + ".wav"));
            s.bytes = bytes.size();
            parseWav(bytes, s.wav);
            out.push_back(std::move(s));
        }
        return out;
    }();
    return all;
}

int peakOf(const std::vector<std::int16_t>& s) {
    int p = 0;
    for (auto v : s) p = std::max(p, std::abs(int(v)));
    return p;
}

std::string stemOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

TEST(SynthesisedClips, TheBuildWroteWhatTheSynthesiserMakesToday) {
    for (const auto& r : sound::recipes()) {
        SCOPED_TRACE(r.path);
        const auto onDisk = readBytes(generated / (r.path + ".wav"));
        ASSERT_FALSE(onDisk.empty()) << "not generated";
        // The build ran the tool in another process, one thread per clip: equal bytes show the
        // output depends on nothing but the code.
        EXPECT_TRUE(onDisk == sound::encodeWav(sound::render(r)));
    }
}

TEST(SynthesisedClips, FormatLengthsNamesAndSize) {
    std::size_t total = 0;
    std::set<std::string> stems;
    int music = 0, effects = 0;
    for (const auto& s : shipped()) {
        SCOPED_TRACE(s.recipe.path);
        EXPECT_EQ(s.wav.format, 1);
        EXPECT_EQ(s.wav.channels, 1);
        EXPECT_EQ(s.wav.rate, 44100);
        EXPECT_EQ(s.wav.bits, 16);
        const double seconds = double(s.wav.samples.size()) / 44100.0;
        if (s.recipe.music) {
            ++music;
            EXPECT_GE(seconds, 8.0);
            EXPECT_LE(seconds, 20.0);
        } else {
            ++effects;
            EXPECT_GE(seconds, 0.05);
            EXPECT_LE(seconds, 3.0);
        }
        total += s.bytes;
        // The game names a clip by its file name alone (the record of a headless run, log lines).
        EXPECT_TRUE(stems.insert(stemOf(s.recipe.path)).second) << "two clips named " << stemOf(s.recipe.path);
    }
    EXPECT_EQ(music, 5);
    EXPECT_EQ(effects, 24);
    EXPECT_LT(total, 8u << 20);
}

TEST(SynthesisedClips, PeaksSitAtTheirLevelBelowFullScaleWithoutOffset) {
    for (const auto& s : shipped()) {
        SCOPED_TRACE(s.recipe.path);
        ASSERT_FALSE(s.wav.samples.empty());
        const int peak = peakOf(s.wav.samples);
        const double peakDb = 20.0 * std::log10(double(peak) / 32767.0);
        EXPECT_NEAR(peakDb, s.recipe.peakDb, 0.05);
        EXPECT_LE(peakDb, -0.9) << "no clipping, and room for the decoder's resampling";
        double sum = 0;
        for (auto v : s.wav.samples) sum += v;
        EXPECT_LT(std::abs(sum / double(s.wav.samples.size())), 0.005 * 32767) << "DC offset";
    }
}

TEST(SynthesisedClips, EffectsStartAndEndInSilence) {
    for (const auto& s : shipped()) {
        if (s.recipe.music) continue;
        SCOPED_TRACE(s.recipe.path);
        const auto& x = s.wav.samples;
        ASSERT_GT(x.size(), 200u);
        const int peak = peakOf(x);
        EXPECT_EQ(x.front(), 0);
        EXPECT_EQ(x.back(), 0);
        // 0.2 ms in and the last 2 ms: still well under the peak, so neither end is a step.
        for (std::size_t i = 0; i < 8; ++i) EXPECT_LE(std::abs(int(x[i])), peak / 10) << "sample " << i;
        for (std::size_t i = x.size() - 88; i < x.size(); ++i) EXPECT_LE(std::abs(int(x[i])), peak / 10) << "sample " << i;
    }
}

TEST(SynthesisedClips, MusicLoopsAreWholeBarsAndRunOnAcrossTheirSeam) {
    for (const auto& s : shipped()) {
        if (!s.recipe.music) continue;
        SCOPED_TRACE(s.recipe.path);
        const auto& x = s.wav.samples;
        const auto song = std::find_if(sound::songs().begin(), sound::songs().end(),
                                       [&](const auto& p) { return p.first == s.recipe.path; });
        ASSERT_NE(song, sound::songs().end());
        EXPECT_EQ(x.size(), std::size_t(std::llround(song->second.bars * 4 * 60.0 / song->second.bpm * 44100)));
        // Across the seam the wave goes on as it does everywhere else: the first two samples are
        // where the last ones were heading. A note cut off at the end, or one starting from
        // nothing at the beginning, breaks that by far more than the wave's usual curvature.
        const std::size_t n = x.size();
        double sq = 0;
        for (std::size_t i = 2; i < n; ++i) sq += std::pow(double(x[i]) - 2.0 * x[i - 1] + x[i - 2], 2);
        const double curvature = std::sqrt(sq / double(n - 2));
        EXPECT_LE(std::abs(double(x[0]) - (2.0 * x[n - 1] - x[n - 2])), 2 * curvature);
        EXPECT_LE(std::abs(double(x[1]) - (2.0 * x[0] - x[n - 1])), 2 * curvature);
        // And the loop is music, not a drone or silence: it is loud for most of its length.
        int quiet = 0;
        const std::size_t block = 4410;
        for (std::size_t b = 0; b + block <= x.size(); b += block)
            quiet += peakOf({x.begin() + std::ptrdiff_t(b), x.begin() + std::ptrdiff_t(b + block)}) < 32767 / 20;
        EXPECT_EQ(quiet, 0) << "tenths of a second under -26 dB";
    }
}

TEST(SynthesisedClips, EverySongBarHoldsFourBeats) {
    for (const auto& [path, song] : sound::songs()) {
        SCOPED_TRACE(path);
        std::istringstream in(song.melody);
        const auto tokens = std::distance(std::istream_iterator<std::string>(in), std::istream_iterator<std::string>());
        const auto notes = sound::parseMelody(song.melody);
        EXPECT_EQ(std::ptrdiff_t(notes.size()), tokens) << "a token the parser did not understand";
        ASSERT_FALSE(notes.empty());
        EXPECT_DOUBLE_EQ(notes.back().beat + notes.back().beats, song.bars * 4.0);
        const auto chords = sound::parseChords(song.chords);
        ASSERT_FALSE(chords.empty());
        EXPECT_DOUBLE_EQ(chords.back().beat + chords.back().beats, song.bars * 4.0);
        // No note runs over a bar line: a slip of one token would shift every later bar.
        for (const auto& n : notes) {
            const double barEnd = (std::floor(n.beat / 4.0 + 1e-9) + 1) * 4.0;
            EXPECT_LE(n.beat + n.beats, barEnd + 1e-9) << "note at beat " << n.beat << " crosses a bar line";
        }
    }
}

TEST(SynthesisedClips, NotationReadsNotesRestsAndChords) {
    const auto notes = sound::parseMelody("C4:1 F#5:.5 Bb3:.25 r:2 H2:1 A4:.25 junk C4");
    const std::vector<std::pair<double, int>> want = {{0, 60}, {1, 78}, {1.5, 58}, {1.75, -1}, {4.75, 69}};
    ASSERT_EQ(notes.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_DOUBLE_EQ(notes[i].beat, want[i].first) << i;
        EXPECT_EQ(notes[i].midi, want[i].second) << i;
    }
    const auto chords = sound::parseChords("Am:4 F#m:2 Bb:2 C:1");
    ASSERT_EQ(chords.size(), 4u);
    EXPECT_EQ(chords[0].root, 9);
    EXPECT_TRUE(chords[0].minor);
    EXPECT_EQ(chords[1].root, 6);
    EXPECT_TRUE(chords[1].minor);
    EXPECT_EQ(chords[2].root, 10);
    EXPECT_FALSE(chords[2].minor);
    EXPECT_DOUBLE_EQ(chords[3].beat, 8.0);
}

// --- the audio manager's template ----------------------------------------------------------

std::vector<std::string>& errors() {
    static std::vector<std::string> e;
    return e;
}

TEST(ShippedAudioManager, EveryClipFieldNamesAGeneratedClip) {
    errors().clear();
    platform::Log::setSink([](platform::LogLevel level, std::string_view m) {
        if (level >= platform::LogLevel::Warning) errors().emplace_back(m);
    });
    platform::Engine engine(platform::EngineOptions{1, std::string(ORCHARD_SOURCE_DIR) + "/assets", {generated.string()}});
    platform::registerAudioComponents(engine.resources().registry());
    registerGameAudioComponents(engine.resources().registry());
    platform::Object* o = engine.resources().instantiate("Prefabs/Scene/AudioManager");
    platform::Log::setSink(nullptr);
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(errors().empty()) << errors().front();
    auto* m = o->getComponent<M_AudioManager>();
    auto* source = o->getComponent<platform::AudioSource>();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->loop()) << "the music loops";
    EXPECT_FALSE(source->playOnAwake());
    EXPECT_GT(m->volume, 0.f);
    EXPECT_LE(m->volume, 1.f);

    std::vector<std::pair<std::string, ClipPtr>> clips;
    for (const auto& [name, field] : M_AudioManager::clipFields()) clips.emplace_back(name, (*m).*field);
    ASSERT_GE(m->playBgms.size(), 2u);
    ASSERT_GE(m->cutFruits.size(), 2u);
    for (const auto& c : m->playBgms) clips.emplace_back("playBgms", c);
    for (const auto& c : m->cutFruits) clips.emplace_back("cutFruits", c);

    std::set<std::string> files;
    for (const auto& [field, clip] : clips) {
        SCOPED_TRACE(field);
        ASSERT_NE(clip, nullptr) << "no clip";
        EXPECT_EQ(fs::path(clip->file).parent_path().parent_path().parent_path(), generated) << clip->file;
        EXPECT_GT(clip->length, 0.f);
        files.insert(clip->file);
    }
    EXPECT_EQ(files.size(), clips.size()) << "a clip used twice: each sound has its own";
    EXPECT_EQ(files.size(), sound::recipes().size()) << "a generated clip that nothing plays";
    // The music fields name music, the effect fields effects.
    for (const ClipPtr& c : m->playBgms) EXPECT_GE(c->length, 8.f);
    EXPECT_GE(m->idleBgm->length, 8.f);
    EXPECT_GE(m->goldDurianBgm->length, 8.f);
    for (const auto& [field, clip] : clips) {
        if (field.find("Bgm") == std::string::npos) {
            EXPECT_LT(clip->length, 3.f) << field;
        }
    }
}

} // namespace
