// The generated clips on the real mixer (SDL's dummy driver): each decodes, to the length the
// resource store reads from its header; preloading the resource roots covers every effect, and
// the music is read when played and let go when another track takes over.
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/audio/sdl/sdl_mixer_backend.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/resources.hpp"
#include "tools/sound/clips.hpp"

namespace {

const bool dummyDriver = [] { return setenv("SDL_AUDIODRIVER", "dummy", 0) == 0; }();

TEST(ShippedClipsOnTheMixer, EachDecodesToTheLengthTheGameReadsAndPreloadingCoversThemAll) {
    auto mixer = platform::SdlMixerBackend::create();
    ASSERT_NE(mixer, nullptr);
    platform::Engine engine(platform::EngineOptions{1, std::string(ORCHARD_SOURCE_DIR) + "/assets", {ORCHARD_GENERATED_ASSET_DIR}});
    auto& resources = engine.resources();

    mixer->preload(platform::SdlMixerBackend::findClipFiles(resources.roots()));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (mixer->pendingLoads() > 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(mixer->pendingLoads(), 0u);

    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    platform::AudioSourceId id = 0;
    for (const auto& r : sound::recipes()) {
        SCOPED_TRACE(r.path);
        auto clip = resources.clip(r.path);
        ASSERT_NE(clip, nullptr);
        ASSERT_GT(clip->length, 0.f);
        mixer->play(++id, *clip, 1.f, r.music);
        const int ch = mixer->voiceChannel(id);
        ASSERT_GE(ch, 0);
        const Mix_Chunk* chunk = Mix_GetChunk(ch);
        ASSERT_NE(chunk, nullptr);
        EXPECT_NEAR(double(chunk->alen) / (2.0 * channels * freq), clip->length, 0.002);
        mixer->stop(id);
        mixer->update();
    }
    const auto music = std::count_if(sound::recipes().begin(), sound::recipes().end(), [](const auto& r) { return r.music; });
    EXPECT_GT(music, 0);
    EXPECT_EQ(mixer->mainThreadLoads(), std::size_t(music)) << "an effect the preload of the roots missed";
}

TEST(ShippedClipsOnTheMixer, AMusicTrackIsLetGoOnceAnotherTakesOver) {
    auto mixer = platform::SdlMixerBackend::create();
    ASSERT_NE(mixer, nullptr);
    platform::Engine engine(platform::EngineOptions{1, std::string(ORCHARD_SOURCE_DIR) + "/assets", {ORCHARD_GENERATED_ASSET_DIR}});
    std::vector<std::shared_ptr<const platform::AudioClip>> tracks;
    for (const auto& r : sound::recipes())
        if (r.music) tracks.push_back(engine.resources().clip(r.path));
    ASSERT_GE(tracks.size(), 2u);
    const platform::AudioClip& a = *tracks[0];
    const platform::AudioClip& b = *tracks[1];

    mixer->play(1, a, 1.f, true);
    mixer->play(1, a, 1.f, true); // the same track again: still the one decoded copy
    EXPECT_EQ(mixer->mainThreadLoads(), 1u);
    mixer->play(1, b, 1.f, true);
    EXPECT_EQ(mixer->mainThreadLoads(), 2u);
    // Once the first track's fade has run out on the mixer's thread, it is freed...
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        mixer->update();
    }
    ASSERT_GE(mixer->voiceChannel(1), 0);
    mixer->play(1, a, 1.f, true); // ...so coming back to it reads it again
    EXPECT_EQ(mixer->mainThreadLoads(), 3u);
    EXPECT_NE(Mix_GetChunk(mixer->voiceChannel(1)), nullptr);
}

} // namespace
