/*
 * Drives M_AudioManager on a headless engine whose audio back end records events instead of
 * playing them, then judges PlayAudio and OpenAudio by the clip on the source, its volume and the
 * recorded "play" and "oneshot" events. The fixture builds engine, source and manager anew for
 * each test and clears the record at the end of SetUp, so a test sees just what it causes.
 * M_AudioManager::ins is shared by the whole process, which is why its clearing has a test outside
 * the fixture. The last test builds the manager from JSON and files on disk, with a log sink in
 * place to catch the complaints.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <fstream>
#include <string>
#include <vector>

#include "game/audio/m_audio_manager.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "reward_sdk/base/log_sdk.hpp"

using namespace platform;

namespace {

// Events carry the clip's name, so tests tell clips apart by it. The length is far more than the
// fixture ever steps, so no clip runs out during a test.
ClipPtr clip(const char* name) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->length = 30.f;
    return c;
}

// A manager with a clip for every field, on a source at `volume`, in a fresh seeded engine.
struct AudioFixture : ::testing::Test {
    Engine engine{EngineOptions{.seed = 7}};
    M_AudioManager* audio = nullptr;
    AudioSource* source = nullptr;

    void SetUp() override {
        Object* o = engine.createObject("Audio");
        source = o->addComponent<AudioSource>();
        // With this off the source does not start by itself, so a "play" event comes from
        // PlayAudio alone.
        source->playOnAwake(false);
        source->loop(true);
        // Added after the source, so the manager finds one on its object and does not make
        // another.
        audio = o->addComponent<M_AudioManager>();
        // Below 1 on purpose: an effect at scale 0.8 reaches the back end at 0.64 and a full-scale
        // one at 0.8, so the two can be told apart.
        audio->volume = 0.8f;
        audio->idleBgm = clip("idle");
        audio->playBgms = {clip("play0"), clip("play1"), clip("play2")};
        audio->goldDurianBgm = clip("durian");
        audio->cutFruits = {clip("cut0"), clip("cut1")};
        audio->win = clip("win");
        audio->startGame = clip("start");
        audio->stone = clip("stone");
        audio->bomb = clip("bomb");
        audio->loadingEnd = clip("loadingEnd");
        // Comes after volume is set, since switching the sound on is what puts 0.8 on the source.
        audio->OpenAudio(true);
        engine.step(1.f / 60.f);
        record().clear();
    }

    // Dereferenced without a check: the fixture counts on the engine running with the silent back
    // end.
    SilentAudioBackend& record() { return *engine.system<AudioSystem>().silent(); }

    // Keeps the order of the events and leaves the record as it is, so the size grows through a
    // test until record() is cleared.
    std::vector<std::string> musicPlayed() {
        std::vector<std::string> out;
        for (auto& e : record().events())
            if (e.kind == "play") out.push_back(e.clip);
        return out;
    }
};

TEST_F(AudioFixture, FindsItsSourceAndRegistersItself) {
    EXPECT_EQ(M_AudioManager::ins, audio);
    EXPECT_EQ(audio->audioSource, source);
}

// The rows share one manager, so each depends on the clip the rows before it left behind and their
// order matters. Four of them start music, which leaves plays at 4.
TEST_F(AudioFixture, MusicSwitchesOnlyWhereTheRulesAllow) {
    struct Step {
        AUDIOTYPE type;
        const char* expectClipAfter; // prefix of the clip the source holds afterwards
        // Tells a restart of the same clip from one left running, which the clip's name alone
        // cannot show.
        bool newPlay;
    };
    const Step steps[] = {
        {AUDIOTYPE::PlayBGM, "", false},          // no idle track yet: a run's track never starts cold
        {AUDIOTYPE::IdleBGM, "idle", true},
        {AUDIOTYPE::IdleBGM, "idle", false},      // already on: not restarted
        {AUDIOTYPE::PlayBGM, "play", true},
        {AUDIOTYPE::PlayBGM, "play", false},      // a second start of the run keeps its track
        {AUDIOTYPE::GoldDurianBGM, "durian", true},
        {AUDIOTYPE::GoldDurianBGM, "durian", false},
        {AUDIOTYPE::PlayBGM, "durian", false},    // only the idle track gives way to a run's
        {AUDIOTYPE::IdleBGM, "idle", true},
    };
    std::size_t plays = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(int(s.type));
        audio->PlayAudio(s.type);
        const std::string now = source->clip() ? source->clip()->name : "";
        // rfind from position 0 is a starts-with test, so "play" accepts play0, play1 or play2,
        // whichever was drawn.
        EXPECT_EQ(now.rfind(s.expectClipAfter, 0), 0u) << now;
        if (s.newPlay) ++plays;
        EXPECT_EQ(musicPlayed().size(), plays);
    }
    EXPECT_EQ(record().count("oneshot"), 0u);
}

// If each call drew again from the three tracks with even odds, five in a row would keep the first
// about once in 243 times.
TEST_F(AudioFixture, PlayTrackIsKeptUntilIdleComesBack) {
    audio->PlayAudio(AUDIOTYPE::IdleBGM);
    audio->PlayAudio(AUDIOTYPE::PlayBGM);
    const auto first = source->clip();
    for (int i = 0; i < 5; ++i) audio->PlayAudio(AUDIOTYPE::PlayBGM);
    EXPECT_EQ(source->clip(), first);
    EXPECT_TRUE(source->isPlaying());
}

// With the sound off an effect still reaches the back end, at volume 0, so the muted rows expect
// an event too.
TEST_F(AudioFixture, OneShotLoudnessFollowsTheSoundSwitch) {
    struct Case {
        bool soundOn;
        AUDIOTYPE type;
        float expectVolume; // what reaches the back end: source volume × scale
    };
    const Case cases[] = {
        {true, AUDIOTYPE::Stone, 0.8f * 0.8f},
        {true, AUDIOTYPE::CutFruit, 0.8f * 0.8f},
        {true, AUDIOTYPE::Win, 0.8f},
        {true, AUDIOTYPE::StartGame, 0.8f},
        {false, AUDIOTYPE::Stone, 0.f},
        {false, AUDIOTYPE::Win, 0.f}, // full scale, yet silent with the sound off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "on=" << c.soundOn << " type=" << int(c.type));
        audio->OpenAudio(c.soundOn);
        // Cleared for each row, or last("oneshot") could return the effect of the row before.
        record().clear();
        audio->PlayAudio(c.type);
        const AudioEvent* e = record().last("oneshot");
        ASSERT_NE(e, nullptr);
        EXPECT_NEAR(e->volume, c.expectVolume, 1e-5f);
        EXPECT_EQ(record().count("play"), 0u) << "an effect never replaces the music";
    }
}

// Switching on again must bring back the manager's own volume, as the source's is 0 by then.
TEST_F(AudioFixture, SoundSwitchSetsTheSourceVolume) {
    audio->OpenAudio(false);
    EXPECT_EQ(source->volume(), 0.f);
    audio->OpenAudio(true);
    EXPECT_FLOAT_EQ(source->volume(), 0.8f);
}

// Comparing whole sets checks that no other clip is heard and that both are. With even odds, forty
// draws miss one of the two about once in half a trillion runs.
TEST_F(AudioFixture, CutFruitDrawsFromItsList) {
    std::set<std::string> heard;
    for (int i = 0; i < 40; ++i) {
        audio->PlayAudio(AUDIOTYPE::CutFruit);
        heard.insert(record().last("oneshot")->clip);
    }
    EXPECT_EQ(heard, (std::set<std::string>{"cut0", "cut1"}));
}

// SetUp gives the first three types no clip. The cut list and the idle track are emptied here, so
// a missing clip is met on the list path and the music path as well.
TEST_F(AudioFixture, MissingClipsPlayNothing) {
    audio->cutFruits.clear();
    for (AUDIOTYPE t : {AUDIOTYPE::ButtonClick, AUDIOTYPE::End, AUDIOTYPE::GetSkin, AUDIOTYPE::CutFruit})
        audio->PlayAudio(t);
    audio->idleBgm = nullptr;
    audio->PlayAudio(AUDIOTYPE::IdleBGM);
    EXPECT_TRUE(record().events().empty());
}

TEST(AudioManagerLifetime, ClearsItsInstanceWhenDestroyed) {
    Engine engine;
    Object* o = engine.createObject("Audio");
    o->addComponent<M_AudioManager>();
    engine.step(1.f / 60.f);
    ASSERT_NE(M_AudioManager::ins, nullptr);
    EXPECT_NE(M_AudioManager::ins->audioSource, nullptr) << "a source is made when the object has none";
    engine.destroy(o);
    // The instance is checked only after a step, which gives the engine its chance to carry out
    // the destruction.
    engine.step(1.f / 60.f);
    EXPECT_EQ(M_AudioManager::ins, nullptr);
}

TEST(AudioManagerFactory, ReadsClipPathsAndReportsMissingOnes) {
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("gplayer_audio_" + std::to_string(::getpid()));
    fs::create_directories(dir / "Audio");
    // The files hold one letter and no sound, so a clip is expected wherever the file exists,
    // whatever is in it.
    for (const char* n : {"idle", "a", "b"}) std::ofstream(dir / "Audio" / (std::string(n) + ".wav")) << "x";
    // Static so the sink's lambda can use it without a capture; it outlives the test, hence the
    // clear.
    static std::vector<std::string> logged;
    logged.clear();
    Log::setSink([](LogLevel, std::string_view m) { logged.emplace_back(m); });
    {
        // The enclosing block ends the engine while the sink is still set and the folder still
        // exists.
        Engine engine{EngineOptions{.seed = 1, .assetDir = dir.string()}};
        registerGameAudioComponents(engine.resources().registry());
        registerAudioComponents(engine.resources().registry());
        // "Audio/nowhere" has no file and "volume2" no field. Both must be logged, yet the object
        // and its other fields are still built.
        Object* o = engine.resources().instantiateJson(
            R"({"name":"Audio","components":[{"type":"AudioSource","playOnAwake":false},
                {"type":"M_AudioManager","volume":0.5,"idleBgm":"Audio/idle","playBgms":["Audio/a","Audio/b"],
                 "win":"Audio/nowhere","volume2":1}]})",
            "test");
        ASSERT_NE(o, nullptr);
        auto* m = o->getComponent<M_AudioManager>();
        ASSERT_NE(m, nullptr);
        EXPECT_FLOAT_EQ(m->volume, 0.5f);
        ASSERT_NE(m->idleBgm, nullptr);
        EXPECT_EQ(m->idleBgm->name, "idle");
        EXPECT_EQ(m->playBgms.size(), 2u);
        EXPECT_EQ(m->win, nullptr);
        EXPECT_EQ(m->audioSource, o->getComponent<AudioSource>());
    }
    Log::setSink(nullptr);
    fs::remove_all(dir);
    // Looks for a part of any message, so the log's exact wording is free to change.
    auto saw = [](std::string_view a) {
        for (auto& l : logged)
            if (l.find(a) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(saw("Audio/nowhere"));
    EXPECT_TRUE(saw("volume2"));
}

} // namespace
