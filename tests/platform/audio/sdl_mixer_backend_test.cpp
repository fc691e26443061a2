// The SDL_mixer back end on SDL's dummy audio driver: what each call leaves on the mixer's
// channels, what it does with files it cannot read, preloading, stopping without a click, and
// opening and closing the device in any state.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/sdl/sdl_mixer_backend.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/sound/clips.hpp"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Run by hand as well as by CTest: without a sound card SDL needs its dummy driver.
const bool dummyDriver = [] { return setenv("SDL_AUDIODRIVER", "dummy", 0) == 0; }();

using test_support::LogCapture;
using test_support::TempDir;

// Binary and truncating, so the file holds exactly these bytes; an empty list leaves an empty
// file.
void writeBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Polls `done` for up to `seconds` of real time, letting the back end tidy as a frame would.
bool waitFor(SdlMixerBackend& mixer, const std::function<bool()>& done, double seconds = 3.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        mixer.update();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One more look after the deadline, so a condition met during the last sleep still counts.
    mixer.update();
    return done();
}

// Each test gets its own scratch directory and an open mixer. The directory is declared first, so
// it is destroyed last, after the mixer that reads files in it.
struct Device : ::testing::Test {
    TempDir dir{"orchard-sdl-audio"};
    std::unique_ptr<SdlMixerBackend> mixer;

    void SetUp() override {
        mixer = SdlMixerBackend::create();
        ASSERT_NE(mixer, nullptr) << "the dummy driver always opens";
    }
    // Only one mixer can be open at a time, so it must be gone before the next test's SetUp.
    void TearDown() override { mixer.reset(); }

    // A sine of `seconds` at `hz` written as a clip file.
    AudioClip tone(const std::string& name, double seconds, double hz = 441.0, float amp = 0.5f) {
        sound::Samples s(std::size_t(sound::toSamples(seconds)));
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = amp * float(std::sin(sound::kTwoPi * hz * double(i) / sound::kSampleRate));
        const fs::path file = dir.path() / (name + ".wav");
        writeBytes(file, sound::encodeWav(s));
        return {name, file.string(), float(seconds)};
    }

    // Length of the clip on a channel, from its decoded bytes: 2 per sample in a 16-bit format,
    // times channels and rate. At 44.1 kHz stereo 8820 bytes / 176400 = 0.05 s. A channel with no
    // chunk gives -1, which no expected length matches.
    static double chunkSeconds(int ch) {
        int freq = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&freq, &format, &channels);
        const Mix_Chunk* c = Mix_GetChunk(ch);
        return c ? double(c->alen) / (2.0 * channels * freq) : -1.0;
    }
};

TEST_F(Device, VoicePlaysItsClipAtItsVolumeAndLoopsOnlyWhenAsked) {
    const AudioClip music = tone("music", 0.05);
    mixer->play(1, music, 0.5f, true);
    const int loop = mixer->voiceChannel(1);
    ASSERT_GE(loop, 0);
    EXPECT_EQ(Mix_Playing(loop), 1);
    EXPECT_EQ(Mix_Paused(loop), 0);
    // Passing -1 reads the volume without changing it; SDL_mixer's full volume is 128, so 0.5
    // gives 64.
    EXPECT_EQ(Mix_Volume(loop, -1), 64);
    EXPECT_NEAR(chunkSeconds(loop), 0.05, 0.001);

    const AudioClip once = tone("once", 0.05);
    mixer->play(2, once, 1.f, false);
    const int single = mixer->voiceChannel(2);
    ASSERT_GE(single, 0);
    EXPECT_NE(single, loop);
    EXPECT_EQ(Mix_Volume(single, -1), MIX_MAX_VOLUME);
    EXPECT_TRUE(waitFor(*mixer, [&] { return !Mix_Playing(single); })) << "a 50 ms clip without loop ends";
    EXPECT_EQ(Mix_Playing(loop), 1) << "the looping one runs on, many times its length";
}

TEST_F(Device, PlayReplacesTheVoiceAndStopSilencesOnlyThatSource) {
    const AudioClip a = tone("a", 0.5), b = tone("b", 0.25), c = tone("c", 0.5);
    mixer->play(1, a, 1.f, true);
    mixer->play(2, c, 1.f, true);
    const int first = mixer->voiceChannel(1);
    const int other = mixer->voiceChannel(2);
    mixer->play(1, b, 0.25f, true);
    // The new clip may or may not land on the same channel, so the check below accepts both.
    const int second = mixer->voiceChannel(1);
    ASSERT_GE(second, 0);
    EXPECT_NEAR(chunkSeconds(second), 0.25, 0.001) << "the voice now plays the new clip";
    EXPECT_EQ(Mix_Volume(second, -1), 32);
    EXPECT_TRUE(waitFor(*mixer, [&] { return first == second || !Mix_Playing(first); })) << "the old clip is gone";

    mixer->stop(1);
    // The source loses its voice at once, though the channel may still be fading; hence the wait
    // for silence after it.
    EXPECT_EQ(mixer->voiceChannel(1), -1);
    EXPECT_TRUE(waitFor(*mixer, [&] { return !Mix_Playing(second); }));
    EXPECT_EQ(mixer->voiceChannel(2), other);
    EXPECT_EQ(Mix_Playing(other), 1);
    EXPECT_NEAR(chunkSeconds(other), 0.5, 0.001);

    // Calls for a source without a voice change nothing.
    mixer->pause(1);
    mixer->resume(1);
    mixer->setVolume(1, 0.1f);
    mixer->stop(1);
    // With -1 this counts the playing channels: source 2's voice is the one left.
    EXPECT_EQ(Mix_Playing(-1), 1);
}

TEST_F(Device, OneShotsOverlapKeepTheirVolumeAndStopWithTheirSource) {
    const AudioClip music = tone("music", 1.0), shot = tone("shot", 2.0);
    mixer->play(1, music, 0.5f, true);
    const int voice = mixer->voiceChannel(1);
    mixer->playOneShot(1, shot, 0.2f);
    mixer->playOneShot(1, shot, 0.4f);
    mixer->playOneShot(1, shot, 1.f);
    mixer->playOneShot(2, shot, 0.75f);
    const auto mine = mixer->oneShotChannels(1);
    ASSERT_EQ(mine.size(), 3u);
    EXPECT_EQ(std::set<int>(mine.begin(), mine.end()).size(), 3u);
    // Channels may come in any order, so the volumes are compared as a sorted bag: 0.2 * 128 =
    // 25.6 rounds to 26 and 0.4 * 128 = 51.2 to 51.
    std::multiset<int> volumes;
    for (int ch : mine) {
        EXPECT_NE(ch, voice);
        EXPECT_EQ(Mix_Playing(ch), 1);
        volumes.insert(Mix_Volume(ch, -1));
    }
    EXPECT_EQ(volumes, (std::multiset<int>{26, 51, 128}));

    mixer->setVolume(1, 0.25f);
    EXPECT_EQ(Mix_Volume(voice, -1), 32) << "the voice follows the source";
    volumes.clear();
    for (int ch : mine) volumes.insert(Mix_Volume(ch, -1));
    EXPECT_EQ(volumes, (std::multiset<int>{26, 51, 128})) << "one-shots keep the volume they started with";

    const auto theirs = mixer->oneShotChannels(2);
    ASSERT_EQ(theirs.size(), 1u);
    mixer->stop(1);
    EXPECT_TRUE(mixer->oneShotChannels(1).empty());
    EXPECT_EQ(mixer->voiceChannel(1), -1);
    EXPECT_TRUE(waitFor(*mixer, [&] {
        return std::none_of(mine.begin(), mine.end(), [](int ch) { return Mix_Playing(ch) != 0; }) && !Mix_Playing(voice);
    }));
    EXPECT_EQ(Mix_Playing(theirs[0]), 1) << "another source's one-shot plays on";
    EXPECT_EQ(mixer->oneShotChannels(2), theirs);
}

TEST_F(Device, PauseAndResumeHoldTheVoiceOnly) {
    const AudioClip music = tone("music", 1.0), shot = tone("shot", 2.0);
    mixer->play(1, music, 1.f, true);
    mixer->playOneShot(1, shot, 1.f);
    const int voice = mixer->voiceChannel(1);
    const int oneShot = mixer->oneShotChannels(1).at(0);
    mixer->pause(1);
    EXPECT_EQ(Mix_Paused(voice), 1);
    EXPECT_EQ(Mix_Paused(oneShot), 0);
    mixer->resume(1);
    EXPECT_EQ(Mix_Paused(voice), 0);

    mixer->pause(1);
    // Playing over a paused voice must not inherit the pause, or the new clip would stay silent.
    mixer->play(1, music, 1.f, true);
    const int again = mixer->voiceChannel(1);
    EXPECT_EQ(Mix_Playing(again), 1);
    EXPECT_EQ(Mix_Paused(again), 0) << "a new play starts unpaused";
    // A paused voice is silent already: stopping it frees its channel at once.
    mixer->pause(1);
    mixer->stop(1);
    EXPECT_EQ(Mix_Playing(again), 0);
}

TEST_F(Device, AFullPoolGivesWayOldestFirstAndNeverTakesAVoice) {
    const AudioClip music = tone("music", 1.0), shot = tone("shot", 3.0);
    // A high id, kept apart from the loop's, which start at 1.
    mixer->play(1000, music, 1.f, true);
    const int voice = mixer->voiceChannel(1000);
    const int pool = SdlMixerBackend::kChannels - SdlMixerBackend::kVoiceChannels;
    const int extra = 5;
    // Each shot has its own source id, so an empty list shows which one gave way: with 5 too many,
    // ids 1 to 5 must be gone and the rest still play. Three seconds keep shots from ending on
    // their own meanwhile.
    for (int i = 1; i <= pool + extra; ++i) mixer->playOneShot(AudioSourceId(i), shot, 1.f);
    int sounding = 0;
    for (int i = 1; i <= pool + extra; ++i) {
        const bool plays = !mixer->oneShotChannels(AudioSourceId(i)).empty();
        sounding += plays;
        EXPECT_EQ(plays, i > extra) << "shot " << i;
    }
    EXPECT_EQ(sounding, pool);
    EXPECT_EQ(mixer->voiceChannel(1000), voice);
    EXPECT_EQ(Mix_Playing(voice), 1);
    EXPECT_NEAR(chunkSeconds(voice), 1.0, 0.001);
}

TEST_F(Device, ManySourcesGetMoreVoiceChannels) {
    const AudioClip music = tone("music", 1.0);
    // Three sources more than the channels set aside for voices, so the mixer has to grow.
    const int sources = SdlMixerBackend::kVoiceChannels + 3;
    std::set<int> channels;
    for (int i = 1; i <= sources; ++i) {
        mixer->play(AudioSourceId(i), music, 1.f, true);
        channels.insert(mixer->voiceChannel(AudioSourceId(i)));
    }
    // The set drops duplicates, so a full count means no two sources share a channel.
    EXPECT_EQ(int(channels.size()), sources);
    EXPECT_GT(mixer->channelCount(), SdlMixerBackend::kChannels);
    for (int ch : channels) EXPECT_EQ(Mix_Playing(ch), 1);
    // The one-shot pool is still whole.
    const AudioClip shot = tone("shot", 1.0);
    // Exactly as many shots as the pool holds; were it smaller, or shared with the voices, a voice
    // could be cut off.
    for (int i = 0; i < SdlMixerBackend::kChannels - SdlMixerBackend::kVoiceChannels; ++i)
        mixer->playOneShot(500, shot, 1.f);
    for (int ch : channels) EXPECT_EQ(Mix_Playing(ch), 1);
}

TEST_F(Device, FilesThatCannotBeReadAreLoggedOnceAndPlayNothing) {
    // A good file of 4410 samples; its first 30 bytes, less than the 44 of a plain WAV header,
    // serve as the cut one.
    std::vector<std::uint8_t> wav = sound::encodeWav(sound::Samples(4410, 0.25f));
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool write;
    } cases[] = {
        {"missing", {}, false},
        {"empty", {}, true},
        {"text", std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'a', 'v', 'e'}, true},
        {"cut_header", std::vector<std::uint8_t>(wav.begin(), wav.begin() + 30), true},
        {"no_samples", sound::encodeWav({}), true},
    };
    const AudioClip good = tone("good", 1.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path() / (std::string(c.name) + ".wav");
        if (c.write) writeBytes(file, c.bytes);
        const AudioClip bad{c.name, file.string(), 1.f};
        // A working voice comes first, so that the bad clip has something to displace.
        mixer->play(1, good, 1.f, true);
        LogCapture log;
        mixer->play(1, bad, 1.f, true);
        mixer->playOneShot(2, bad, 1.f);
        mixer->playOneShot(2, bad, 1.f);
        EXPECT_EQ(mixer->voiceChannel(1), -1) << "the voice was asked for another clip: the old one goes";
        EXPECT_TRUE(mixer->oneShotChannels(2).empty());
        EXPECT_TRUE(waitFor(*mixer, [&] { return Mix_Playing(-1) == 0; })) << Mix_Playing(-1) << " channels play";
        EXPECT_EQ(log.count(file.string()), 1) << "one line for the file, however often it is asked for";
    }
    const AudioClip nameless{"nameless", "", 1.f};
    LogCapture log;
    mixer->playOneShot(3, nameless, 1.f);
    EXPECT_EQ(log.count("nameless"), 1);
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(Device, PreloadDecodesOffTheMainThread) {
    std::vector<AudioClip> clips;
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i) {
        clips.push_back(tone("clip" + std::to_string(i), 0.5, 300.0 + 50 * i));
        files.push_back(clips.back().file);
    }
    // One file that does not exist: it must neither hold up the queue nor be reported again by the
    // second request.
    files.push_back((dir.path() / "absent.wav").string());
    LogCapture log;
    mixer->preload(files);
    mixer->preload(files); // queued once
    ASSERT_TRUE(waitFor(*mixer, [&] { return mixer->pendingLoads() == 0; }));
    EXPECT_EQ(log.count("absent.wav"), 1);
    for (const auto& c : clips) mixer->playOneShot(1, c, 1.f);
    EXPECT_EQ(mixer->oneShotChannels(1).size(), clips.size());
    // Eight clips played without one being read on this thread shows the preloaded data was used.
    EXPECT_EQ(mixer->mainThreadLoads(), 0u);

    const AudioClip late = tone("late", 0.5);
    mixer->playOneShot(1, late, 1.f);
    EXPECT_EQ(mixer->mainThreadLoads(), 1u) << "a clip nobody preloaded is read when first played";
    mixer->preload({late.file});
    EXPECT_EQ(mixer->pendingLoads(), 0u) << "already loaded";
    EXPECT_EQ(log.count("absent.wav"), 1);
}

TEST_F(Device, FindClipFilesListsSoundFilesUnderEveryDir) {
    fs::create_directories(dir.path() / "a" / "Sfx");
    fs::create_directories(dir.path() / "b");
    // One byte each is enough, since the listing goes by name and not by content; readme.txt must
    // be left out.
    for (const char* f : {"a/Sfx/x.wav", "a/y.ogg", "a/readme.txt", "b/z.wav"}) writeBytes(dir.path() / f, {1});
    // The last directory does not exist and must simply add nothing.
    const auto files =
        SdlMixerBackend::findClipFiles({(dir.path() / "a").string(), (dir.path() / "b").string(), (dir.path() / "none").string()});
    const std::vector<std::string> want = {(dir.path() / "a/Sfx/x.wav").string(), (dir.path() / "a/y.ogg").string(),
                                           (dir.path() / "b/z.wav").string()};
    // Order counts here: the directories as given, with the nested file ahead of y.ogg.
    EXPECT_EQ(files, want);
}

// What the device is sent, sample by sample: a stopped or replaced voice ramps down instead of
// dropping from full swing to nothing between two samples.
struct Capture {
    // SDL_mixer makes the callback on its audio thread while the test reads on the main one, so
    // the samples sit behind a lock. They are static because the callback is a plain function
    // pointer.
    static std::mutex mutex;
    static std::vector<Sint16> samples;
    static void run(void*, Uint8* stream, int len) {
        std::lock_guard lock(mutex);
        const auto* s = reinterpret_cast<const Sint16*>(stream);
        samples.insert(samples.end(), s, s + len / 2);
    }
};
std::mutex Capture::mutex;
std::vector<Sint16> Capture::samples;

TEST_F(Device, StoppingOrReplacingAVoiceDoesNotClick) {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    // The capture reads the stream as native 16-bit samples, so another format would make the
    // figures below meaningless.
    ASSERT_EQ(format, AUDIO_S16SYS);
    // 441 Hz loops seamlessly in one second at 44.1 kHz; 0.8 of full scale makes a cut obvious.
    const AudioClip a = tone("a", 1.0, 441.0, 0.8f), b = tone("b", 1.0, 661.5, 0.8f);
    mixer->preload({a.file, b.file});
    ASSERT_TRUE(waitFor(*mixer, [&] { return mixer->pendingLoads() == 0; }));
    {
        std::lock_guard lock(Capture::mutex);
        Capture::samples.clear();
    }
    Mix_SetPostMix(&Capture::run, nullptr);
    auto captured = [] {
        std::lock_guard lock(Capture::mutex);
        return Capture::samples.size();
    };
    mixer->play(1, a, 1.f, true);
    // Waits for 100 ms of sound, 8820 samples at 44.1 kHz stereo, so the tone is in full swing
    // when it is replaced.
    ASSERT_TRUE(waitFor(*mixer, [&] { return captured() > std::size_t(freq / 10 * channels); }));
    mixer->play(1, b, 1.f, true); // a fades while b starts from silence
    std::size_t mark = captured();
    ASSERT_TRUE(waitFor(*mixer, [&] { return captured() > mark + std::size_t(freq / 10 * channels); }));
    mixer->stop(1);
    mark = captured();
    ASSERT_TRUE(waitFor(*mixer, [&] { return captured() > mark + std::size_t(freq / 10 * channels); }));
    // Unhooked before the lock is taken below, so no further samples arrive while they are
    // examined.
    Mix_SetPostMix(nullptr, nullptr);

    std::lock_guard lock(Capture::mutex);
    const auto& s = Capture::samples;
    int loudest = 0, biggestStep = 0;
    // Samples of the channels alternate, so each is compared with the one a whole frame earlier,
    // on the same channel. The loop starts at the second frame, the first that has a predecessor.
    for (std::size_t i = std::size_t(channels); i < s.size(); ++i) {
        loudest = std::max(loudest, std::abs(int(s[i])));
        biggestStep = std::max(biggestStep, std::abs(int(s[i]) - int(s[i - std::size_t(channels)])));
    }
    EXPECT_GT(loudest, 20000) << "the tones were heard";
    // A 661.5 Hz sine at 0.8 moves at most ~2500 a sample; a cut would jump by up to 26000.
    EXPECT_LT(biggestStep, 6000);
    // The last 20 ms, 1764 samples at 44.1 kHz stereo. At least 100 ms were captured after the
    // stop, so the ramp has to be over within about 80 ms.
    const std::size_t tail = std::size_t(freq / 50 * channels);
    ASSERT_GT(s.size(), tail);
    EXPECT_TRUE(std::all_of(s.end() - std::ptrdiff_t(tail), s.end(), [](Sint16 v) { return v == 0; })) << "and then silence";
}

TEST_F(Device, ClosesCleanlyWhilePlayingFadingAndLoading) {
    const AudioClip music = tone("music", 1.0), shot = tone("shot", 1.0);
    std::vector<std::string> many;
    // Twelve files of 2 s give the loader a queue that may well be unfinished when the mixer is
    // destroyed below.
    for (int i = 0; i < 12; ++i) many.push_back(tone("bulk" + std::to_string(i), 2.0).file);
    mixer->play(1, music, 1.f, true);
    mixer->play(2, music, 1.f, true);
    mixer->playOneShot(1, shot, 1.f);
    mixer->stop(2); // fading when the device closes
    mixer->preload(many);
    // Closing has to cope with a playing voice, a fading one, a one-shot and queued loads all at
    // once.
    mixer.reset();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the audio subsystem is released with the device";

    LogCapture log;
    mixer = SdlMixerBackend::create();
    ASSERT_NE(mixer, nullptr) << "the device opens again";
    // The first mixer is still held, so this call must fail, log a line and leave the first
    // usable, as the play below shows.
    EXPECT_EQ(SdlMixerBackend::create(), nullptr) << "one mixer at a time";
    EXPECT_EQ(log.count("already open"), 1);
    mixer->play(1, music, 1.f, true);
    EXPECT_EQ(Mix_Playing(mixer->voiceChannel(1)), 1);
}

// The window may shut SDL down before the engine lets go of its sound.
TEST_F(Device, OutlivesSdlShuttingDownFirst) {
    const AudioClip music = tone("music", 1.0);
    mixer->play(1, music, 1.f, true);
    mixer->playOneShot(1, music, 1.f);
    mixer->stop(1);
    SDL_Quit();
    // This call and the reset run after SDL has already closed its audio, so neither may rely on
    // channels still being there.
    mixer->update();
    mixer.reset();
    mixer = SdlMixerBackend::create();
    ASSERT_NE(mixer, nullptr);
    mixer->play(1, music, 1.f, true);
    EXPECT_EQ(Mix_Playing(mixer->voiceChannel(1)), 1);
}

// Not a Device test, because that fixture opens a mixer of its own and a second could not open
// whatever the driver.
TEST(SdlMixerDevice, NoUsableDeviceGivesNullAfterOneLine) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied because setenv may invalidate the pointer getenv returned.
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    LogCapture log;
    auto mixer = SdlMixerBackend::create();
    // Restored before the checks, so a failing assertion cannot leave the bad driver name for
    // later tests.
    if (saved.empty()) unsetenv("SDL_AUDIODRIVER");
    else setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    EXPECT_EQ(mixer, nullptr);
    const auto all = log.lines();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_NE(all[0].find("no sound device"), std::string::npos) << all[0];
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    mixer = SdlMixerBackend::create();
    EXPECT_NE(mixer, nullptr) << "a failed open leaves nothing behind";
}

} // namespace
