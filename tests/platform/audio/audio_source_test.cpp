/*
 * Checks how an audio source plays, pauses, stops and scales its sound, without a sound device. A
 * source's calls go through the audio system to a silent back end that records them as events, and
 * the tests compare that record with the state the source reports. Playback advances in game time,
 * so nothing moves until the engine is stepped. Later tests swap in a logging back end, fill a
 * bounded record, and hold the whole application while music plays.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"

using namespace platform;

namespace {

// Game seconds per step: 50 steps make one second.
constexpr float frame = 0.02f;

// No file is written: the path is only a label here, and the length is whatever the test asks for.
std::shared_ptr<const AudioClip> clip(const char* name, float length) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->file = std::string(name) + ".wav";
    c->length = length;
    return c;
}

// Usable as a fixture base and as a plain local, so table tests can build a new engine and source
// for each row.
struct Speaker {
    Engine engine;
    AudioSource* source = nullptr;
    Speaker() {
        Object* o = engine.createObject("AudioManager");
        source = o->addComponent<AudioSource>();
    }
    // Valid only while the silent back end is in place, since silent() is null once another one
    // has been set.
    SilentAudioBackend& record() { return *engine.system<AudioSystem>().silent(); }
    void run(float seconds) {
        // Rounding matters because 0.02 has no exact float form: a quotient a hair under 10 would
        // be cut to 9 frames for 0.2 s.
        const int frames = int(std::lround(seconds / frame));
        for (int i = 0; i < frames; ++i) engine.step(frame);
    }
};

struct Sound : Speaker, ::testing::Test {};

} // namespace

TEST_F(Sound, OneShotLoudnessIsSourceVolumeTimesScale) {
    struct Case {
        const char* name;
        float volume, scale, listener;
        bool mute, listenerMute;
        float heard;
    };
    // Loudness is source volume * scale * listener volume, held to 0..1, and either mute makes it
    // 0: 1 * 0.5 * 0.25 = 0.125, while 0.9 * 3 = 2.7 becomes 1.
    const Case cases[] = {
        {"full", 1.f, 1.f, 1.f, false, false, 1.f},
        {"source at half", 0.5f, 1.f, 1.f, false, false, 0.5f},
        {"scaled by the source volume itself", 0.8f, 0.8f, 1.f, false, false, 0.64f},
        {"sound switched off: silent even at scale 1", 0.f, 1.f, 1.f, false, false, 0.f},
        {"muted source", 1.f, 1.f, 1.f, true, false, 0.f},
        {"listener at a quarter", 1.f, 0.5f, 0.25f, false, false, 0.125f},
        {"listener muted", 1.f, 1.f, 1.f, false, true, 0.f},
        {"a scale above 1 cannot pass full loudness", 0.9f, 3.f, 1.f, false, false, 1.f},
        {"negative scale is silence", 1.f, -1.f, 1.f, false, false, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Speaker s;
        s.source->volume(c.volume);
        s.source->mute(c.mute);
        auto& audio = s.engine.system<AudioSystem>();
        audio.listenerVolume(c.listener);
        audio.listenerMute(c.listenerMute);
        s.record().clear();
        s.source->playOneShot(clip("cut_fruit", 0.3f), c.scale);
        const AudioEvent* e = s.record().last("oneshot");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->clip, "cut_fruit");
        EXPECT_NEAR(e->volume, c.heard, 1e-6f);
        EXPECT_EQ(s.source->clip(), nullptr) << "a one-shot leaves the source's clip alone";
    }
}

// The first cut runs from 0 to 0.5 s, the second from 0.2 to 0.7 s and the bomb from 0.2 to 1.2 s.
// The counts are taken at 0.2, 0.6, 1.1 and 1.3 s, giving 3, 2, 1 and 0.
TEST_F(Sound, OneShotsOverlapOverTheMusic) {
    auto music = clip("idle_bgm", 30.f);
    source->loop(true);
    source->clip(music);
    source->play();
    auto cut = clip("cut_fruit", 0.5f);
    source->playOneShot(cut);
    run(0.2f);
    source->playOneShot(cut);
    source->playOneShot(clip("bomb", 1.f));
    EXPECT_EQ(source->oneShotsPlaying(), 3);
    EXPECT_EQ(record().count("oneshot"), 3u);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->clip(), music);
    run(0.4f);
    EXPECT_EQ(source->oneShotsPlaying(), 2) << "the first cut has ended";
    run(0.5f);
    EXPECT_EQ(source->oneShotsPlaying(), 1) << "the bomb, started at 0.2 s, lasts until 1.2 s";
    run(0.2f);
    EXPECT_EQ(source->oneShotsPlaying(), 0);
    EXPECT_TRUE(source->isPlaying()) << "music loops on";
    EXPECT_EQ(record().count("stop"), 0u);
}

TEST_F(Sound, IsPlayingFollowsTheClipLengthInGameTime) {
    struct Case {
        const char* name;
        float length;
        bool loop;
        float after;
        bool playing;
    };
    // The rows without a loop stay 0.1 s off the boundary, so frame rounding cannot decide the
    // result; a length of 0 means unknown and counts as unknownClipLength.
    const Case cases[] = {
        {"inside the clip", 1.f, false, 0.9f, true},
        {"past its end", 1.f, false, 1.1f, false},
        {"a looping clip goes on", 1.f, true, 5.f, true},
        {"unknown length: a short while", 0.f, false, AudioSource::unknownClipLength - 0.1f, true},
        {"unknown length: then done", 0.f, false, AudioSource::unknownClipLength + 0.1f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Speaker s;
        s.source->clip(clip("win", c.length));
        s.source->loop(c.loop);
        s.source->play();
        EXPECT_TRUE(s.source->isPlaying());
        s.run(c.after);
        EXPECT_EQ(s.source->isPlaying(), c.playing);
    }

    // Game time, not real time: a slowed game plays the clip longer.
    Speaker s;
    // At half speed 1.8 s of steps is 0.9 s of game time, still inside the 1 s clip; 0.4 s more
    // brings it to 1.1 s.
    s.engine.timeScale(0.5f);
    s.source->clip(clip("win", 1.f));
    s.source->play();
    s.run(1.8f);
    EXPECT_TRUE(s.source->isPlaying());
    s.run(0.4f);
    EXPECT_FALSE(s.source->isPlaying());
}

TEST_F(Sound, SwitchingTheClipStopsTheOldTrack) {
    auto idle = clip("idle_bgm", 60.f);
    auto play = clip("play_bgm_2", 60.f);
    source->loop(true);
    source->clip(idle);
    source->play();
    run(1.f);
    source->clip(idle); // the same clip again changes nothing
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(record().count("stop"), 0u);

    // Changing to a different clip stops the playing one at once and records a stop, but does not
    // start the new one.
    source->clip(play);
    EXPECT_FALSE(source->isPlaying()) << "a new clip waits for play()";
    source->play();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->clip(), play);

    std::vector<std::string> kinds, clips;
    for (const auto& e : record().events()) kinds.push_back(e.kind), clips.push_back(e.clip);
    EXPECT_EQ(kinds, (std::vector<std::string>{"play", "stop", "play"}));
    EXPECT_EQ(clips, (std::vector<std::string>{"idle_bgm", "", "play_bgm_2"}));
    const auto& events = record().events();
    EXPECT_TRUE(events[0].loop);
    EXPECT_NEAR(events[1].time, 1.0, 1e-6) << "stamped with game time";
    EXPECT_EQ(events[0].source, events[2].source);
}

TEST_F(Sound, PlayRestartsPauseHoldsStopEnds) {
    source->clip(clip("gold_durian_bgm", 2.f));
    source->play();
    run(1.f);
    EXPECT_NEAR(source->time(), 1.f, 1e-4f);
    source->play();
    EXPECT_EQ(source->time(), 0.f) << "play() starts from the beginning";
    run(1.5f);
    source->pause();
    EXPECT_TRUE(source->isPaused());
    EXPECT_FALSE(source->isPlaying());
    run(5.f);
    EXPECT_NEAR(source->time(), 1.5f, 1e-4f);
    source->unPause();
    EXPECT_TRUE(source->isPlaying());
    // 1.5 s were played before the pause, so 0.4 s reaches 1.9 of 2 s and the next 0.2 s passes
    // the end.
    run(0.4f);
    EXPECT_TRUE(source->isPlaying()) << "the pause did not use up the clip";
    run(0.2f);
    EXPECT_FALSE(source->isPlaying());

    source->play();
    source->playOneShot(clip("cut_fruit", 1.f));
    source->stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->oneShotsPlaying(), 0) << "stop silences one-shots too";
    const auto before = record().events().size();
    source->stop();
    EXPECT_EQ(record().events().size(), before) << "stopping a silent source says nothing";

    std::vector<std::string> kinds;
    for (const auto& e : record().events()) kinds.push_back(e.kind);
    // The clip that ran out by itself adds no entry, and one stop covers both the clip and the
    // one-shot.
    EXPECT_EQ(kinds, (std::vector<std::string>{"play", "play", "pause", "resume", "play", "oneshot", "stop"}));
}

TEST_F(Sound, VolumeIsClampedAndLiveChangesReachTheBackEnd) {
    struct Case {
        float in, out;
    };
    for (const Case c : {Case{-0.5f, 0.f}, {0.f, 0.f}, {0.35f, 0.35f}, {1.f, 1.f}, {7.f, 1.f}}) {
        source->volume(c.in);
        EXPECT_EQ(source->volume(), c.out) << c.in;
    }
    // Ordered comparisons with NaN are false, so a plain range clamp can let it through; here it
    // must end up as full volume.
    source->volume(std::nanf(""));
    EXPECT_EQ(source->volume(), 1.f);

    source->volume(0.6f);
    source->clip(clip("idle_bgm", 60.f));
    source->play();
    EXPECT_NEAR(record().last("play")->volume, 0.6f, 1e-6f);
    source->volume(0.f); // the sound switch
    EXPECT_NEAR(record().last("volume")->volume, 0.f, 1e-6f);
    source->volume(0.6f);
    // The listener's change is sent on to the playing source as 0.6 * 0.5 = 0.3.
    engine.system<AudioSystem>().listenerVolume(0.5f);
    EXPECT_NEAR(record().last("volume")->volume, 0.3f, 1e-6f);
    source->mute(true);
    EXPECT_NEAR(record().last("volume")->volume, 0.f, 1e-6f);
    EXPECT_NEAR(source->volume(), 0.6f, 1e-6f) << "mute keeps the volume";
}

TEST_F(Sound, ActivationStartsAndStopsTheSource) {
    Object* o = engine.createObject("Music");
    o->setActive(false);
    auto* s = o->addComponent<AudioSource>();
    s->clip(clip("idle_bgm", 60.f));
    s->loop(true);
    s->play();
    EXPECT_FALSE(s->isPlaying()) << "an inactive source cannot play";
    o->setActive(true);
    EXPECT_TRUE(s->isPlaying()) << "playOnAwake";
    o->setActive(false);
    EXPECT_FALSE(s->isPlaying());
    // The id tells this stop from one by the fixture's own source.
    EXPECT_EQ(record().last("stop")->source, s->id());
    s->playOnAwake(false);
    o->setActive(true);
    EXPECT_FALSE(s->isPlaying());

    // A missing clip plays nothing and says nothing.
    source->clip(nullptr);
    const auto before = record().events().size();
    source->play();
    source->playOneShot(nullptr);
    EXPECT_EQ(record().events().size(), before);
    EXPECT_FALSE(source->isPlaying());
}

namespace {

// Writes each call as text, leaving out source id and volume. The list belongs to the test and
// must outlive this back end, which the audio system owns.
struct Calls : AudioBackend {
    std::vector<std::string>* log;
    explicit Calls(std::vector<std::string>* l) : log(l) {}
    void play(AudioSourceId, const AudioClip& c, float, bool loop) override {
        log->push_back("play " + c.name + (loop ? " loop" : ""));
    }
    void stop(AudioSourceId) override { log->push_back("stop"); }
    void pause(AudioSourceId) override { log->push_back("pause"); }
    void resume(AudioSourceId) override { log->push_back("resume"); }
    void setVolume(AudioSourceId, float) override { log->push_back("volume"); }
    void playOneShot(AudioSourceId, const AudioClip& c, float) override { log->push_back("oneshot " + c.name); }
};

} // namespace

TEST_F(Sound, ADeviceBackEndTakesOverAndMusicCarriesOn) {
    source->clip(clip("idle_bgm", 60.f));
    source->loop(true);
    source->play();
    auto& audio = engine.system<AudioSystem>();
    std::vector<std::string> log;
    // Swapping back ends while a source plays makes the system start its clip on the new one, loop
    // flag included.
    audio.setBackend(std::make_unique<Calls>(&log));
    EXPECT_EQ(audio.silent(), nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"play idle_bgm loop"}) << "the track goes on in the new device";
    source->playOneShot(clip("button_click", 0.2f));
    source->stop();
    EXPECT_EQ(log, (std::vector<std::string>{"play idle_bgm loop", "oneshot button_click", "stop"}));

    // Null brings back a silent recorder whose record holds none of the earlier plays; this also
    // drops the pointer to the local list before the test returns.
    audio.setBackend(nullptr);
    ASSERT_NE(audio.silent(), nullptr) << "back to silence, recording again";
    source->play();
    EXPECT_EQ(audio.silent()->count("play"), 1u);
}

TEST(SilentBackend, KeepsTheLatestEntries) {
    double now = 0;
    // The clock is passed in and the record holds 3 entries: of five shots at times 0 to 4, those
    // at 2, 3 and 4 remain, and count sees only these.
    SilentAudioBackend b([&] { return now; }, 3);
    AudioClip c;
    c.name = "cut_fruit";
    for (int i = 0; i < 5; ++i) {
        now = i;
        b.playOneShot(1, c, 0.1f * float(i));
    }
    ASSERT_EQ(b.events().size(), 3u);
    EXPECT_EQ(b.events().front().time, 2.0);
    EXPECT_EQ(b.last("oneshot")->time, 4.0);
    EXPECT_NEAR(b.last("oneshot")->volume, 0.4f, 1e-6f);
    EXPECT_EQ(b.last("play"), nullptr);
    EXPECT_EQ(b.count("oneshot"), 3u);
    b.clear();
    EXPECT_TRUE(b.events().empty());
}

namespace {

TEST(PausedSound, ThePausedApplicationIsSilentAndItsVolumesComeBack) {
    Speaker s;
    s.source->volume(0.6f);
    s.source->clip(clip("idle_bgm", 60.f));
    s.source->loop(true);
    s.source->play();
    s.engine.applicationPause().hold(ApplicationPause::AdOverlay);
    // The hold and the release are each checked after one step, with no volume call made on the
    // source.
    s.engine.step(frame);
    EXPECT_NEAR(s.record().last("volume")->volume, 0.f, 1e-6f) << "silent under the ad";
    EXPECT_TRUE(s.source->isPlaying()) << "the music is held, not stopped";
    s.engine.applicationPause().release(ApplicationPause::AdOverlay);
    s.engine.step(frame);
    EXPECT_NEAR(s.record().last("volume")->volume, 0.6f, 1e-6f);
    EXPECT_NEAR(s.source->effectiveVolume(), 0.6f, 1e-6f);
}

} // namespace
