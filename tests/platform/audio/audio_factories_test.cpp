/*
 * Checks that a JSON template describing an audio source becomes a component with those settings,
 * and that faulty fields fall back to defaults with a log line. A silent WAV is written to a
 * scratch directory, an engine is opened on that directory and the audio component types are
 * registered; this has to come before a template is instantiated. The tests then read the
 * component's state, the recorded play event or the captured log.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/audio.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "tests/support/log_capture.hpp"

using namespace platform;
namespace fs = std::filesystem;

namespace {

using test_support::LogCapture;

// A PCM WAV of `seconds` of silence, 8 kHz mono 16-bit.
void writeWav(const fs::path& file, float seconds) {
    // An output stream does not create missing directories, so they must exist before the file is
    // opened.
    fs::create_directories(file.parent_path());
    // Half a second gives 0.5 * 16000 = 8000 data bytes.
    const std::uint32_t rate = 8000, byteRate = rate * 2, data = std::uint32_t(seconds * float(byteRate));
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
    // data header make 36, so 8000 data bytes give 8036.
    u32(36 + data);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(byteRate);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(data);
    std::vector<char> zeros(data, 0);
    out.write(zeros.data(), std::streamsize(zeros.size()));
}

struct Templates {
    fs::path dir;
    std::unique_ptr<Engine> engine;
    Templates() {
        // The process id keeps test processes running in parallel apart; two instances in one
        // process would share the directory, and the first to go would delete it.
        dir = fs::temp_directory_path() / ("orchard-audio-" + std::to_string(::getpid()));
        writeWav(dir / "Audio" / "idle_bgm.wav", 0.5f);
        EngineOptions opts;
        opts.assetDir = dir.string();
        engine = std::make_unique<Engine>(opts);
        registerAudioComponents(engine->resources().registry());
    }
    ~Templates() {
        // The engine goes before the files it was opened on; the error_code overload keeps a
        // failed removal from throwing out of the destructor.
        engine.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The components text is pasted unescaped into a JSON array, so it may hold several objects
    // separated by commas.
    Object* make(const std::string& components, const char* source = "Scenes/Game/AudioManager") {
        return engine->resources().instantiateJson(
            R"({"name": "AudioManager", "components": [)" + components + "]}", source);
    }
};

} // namespace

TEST(AudioFactories, FieldsReachTheSourceAndItPlaysOnAwake) {
    Templates t;
    Object* o = t.make(R"({"type": "AudioSource", "clip": "Audio/idle_bgm", "volume": 0.4, "loop": true})");
    ASSERT_NE(o, nullptr);
    auto* s = o->getComponent<AudioSource>();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->clip(), nullptr);
    EXPECT_EQ(s->clip()->name, "idle_bgm");
    EXPECT_NEAR(s->clip()->length, 0.5f, 1e-3f);
    EXPECT_NEAR(s->volume(), 0.4f, 1e-6f);
    EXPECT_TRUE(s->loop());
    EXPECT_TRUE(s->isPlaying()) << "playOnAwake is on unless the data says otherwise";
    const AudioEvent* e = t.engine->system<AudioSystem>().silent()->last("play");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->clip, "idle_bgm");
    EXPECT_TRUE(e->loop);

    Object* quiet = t.make(R"({"type": "AudioSource", "clip": "Audio/idle_bgm", "playOnAwake": false, "mute": true})");
    auto* q = quiet->getComponent<AudioSource>();
    EXPECT_FALSE(q->isPlaying());
    EXPECT_TRUE(q->mute());
    EXPECT_FALSE(q->playOnAwake());
}

TEST(AudioFactories, BadFieldsGetDefaultsAndALineNamingTheTemplate) {
    struct Case {
        const char* name;
        const char* component;
        std::function<void(AudioSource*)> check;
        const char* logged;
    };
    const Case cases[] = {
        {"missing clip", R"({"type": "AudioSource", "clip": "Audio/none"})",
         [](AudioSource* s) { EXPECT_EQ(s->clip(), nullptr); }, "Audio/none"},
        {"clip as a number", R"({"type": "AudioSource", "clip": 4})",
         [](AudioSource* s) { EXPECT_EQ(s->clip(), nullptr); }, "'clip'"},
        {"volume out of range", R"({"type": "AudioSource", "volume": 2})",
         [](AudioSource* s) { EXPECT_EQ(s->volume(), 1.f); }, "'volume'"},
        {"loop as text", R"({"type": "AudioSource", "loop": "yes"})",
         [](AudioSource* s) { EXPECT_FALSE(s->loop()); }, "'loop'"},
        {"unknown field", R"({"type": "AudioSource", "pitch": 2})",
         [](AudioSource* s) { EXPECT_NE(s, nullptr); }, "'pitch'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case keeps one template's result from reaching the next.
        Templates t;
        LogCapture log;
        Object* o = t.make(c.component, "Scenes/Game/Odd");
        ASSERT_NE(o, nullptr);
        auto* s = o->getComponent<AudioSource>();
        ASSERT_NE(s, nullptr);
        c.check(s);
        EXPECT_TRUE(log.saw({"Scenes/Game/Odd", c.logged})) << "no line names the template and " << c.logged;
    }
}
