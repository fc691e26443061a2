// The generated clips on the real mixer (SDL's dummy driver): each decodes, to the length the
// resource store reads from its header, and preloading the resource roots covers all of them.
#include <gtest/gtest.h>

#include <SDL_mixer.h>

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
    EXPECT_EQ(mixer->mainThreadLoads(), 0u) << "a shipped clip the preload of the roots missed";
}

} // namespace
