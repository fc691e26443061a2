#pragma once
// Sound on the machine's audio device through SDL_mixer.
//
// Every audio source gets a mixer channel of its own for its voice (music or a looping clip), so
// any number of sources can play, pause and change volume independently; one-shots take any free
// channel of a shared pool and keep the volume they started with (the oldest one gives way when
// all are busy). Clips are decoded once per file into the device's format and kept: preload()
// does that on a worker thread while the loading screen shows, so the first play of a clip does
// not read the disk on the frame that asked for it.
//
// A voice that is stopped or replaced is ramped to silence over a few milliseconds rather than
// cut, so switching tracks does not click. Pause and resume hold the voice only: one-shots are
// short, and their source counts them down in game time whether it is paused or not.
// All calls come from the main thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.hpp"

namespace platform {

class SdlMixerBackend final : public AudioBackend {
public:
    static constexpr int kFrequency = 44100;
    // Channels opened at start: the first kVoiceChannels serve sources' voices (more are added
    // when many sources play at once), the rest are the one-shot pool.
    static constexpr int kChannels = 32;
    static constexpr int kVoiceChannels = 8;
    // Length of the ramp a stopped or replaced voice fades out with.
    static constexpr double kStopRampSeconds = 0.01;
    // Clip files bigger than this (the music: about 6 s of mono sound) are not preloaded; they
    // are read when played and let go once their voice has moved on.
    static constexpr std::uintmax_t kLongClipBytes = 512 * 1024;

    // Opens the default audio device. Null, after one log line saying why, when there is no
    // usable device (the game then stays on the silent back end), or when another SdlMixerBackend
    // is open: the mixer's channels belong to one owner.
    static std::unique_ptr<SdlMixerBackend> create();
    // Frees every clip, then closes the device.
    ~SdlMixerBackend() override;
    SdlMixerBackend(const SdlMixerBackend&) = delete;
    SdlMixerBackend& operator=(const SdlMixerBackend&) = delete;

    void play(AudioSourceId source, const AudioClip& clip, float volume, bool loop) override;
    void stop(AudioSourceId source) override;
    void pause(AudioSourceId source) override;
    void resume(AudioSourceId source) override;
    void setVolume(AudioSourceId source, float volume) override;
    void playOneShot(AudioSourceId source, const AudioClip& clip, float volume) override;
    // Frees the channels of voices that have faded out.
    void update() override;

    // Decodes these files (AudioClip::file) on a worker thread. Files already loaded, failed or
    // queued are skipped, and so are long clips (kLongClipBytes); may be called any number of times. A file that cannot be read is
    // logged once and stays silent.
    void preload(const std::vector<std::string>& files);
    // Files queued for the worker and not yet decoded.
    std::size_t pendingLoads() const;
    // Clips decoded on the main thread because they were played before preloading reached them.
    std::size_t mainThreadLoads() const;
    // Every clip file (.wav, .ogg) under `dirs`, sorted: with the resource roots, what to preload.
    static std::vector<std::string> findClipFiles(const std::vector<std::string>& dirs);

    // What the mixer was told, for tests and diagnostics: the channel of a source's voice (-1
    // when it has none) and the channels of its one-shots still sounding.
    int voiceChannel(AudioSourceId source) const;
    std::vector<int> oneShotChannels(AudioSourceId source) const;
    int channelCount() const;

private:
    struct Impl;
    explicit SdlMixerBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
