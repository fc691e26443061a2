#pragma once
// Where sounds go. The desktop plugs in a device back end (SDL_mixer); tests and headless runs
// keep the silent one, which remembers every call so a run can be checked for what it played.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/resources.hpp"

namespace platform {

// One per audio source; one-shots carry the id of the source that played them.
using AudioSourceId = std::uint64_t;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Starts `clip` on the source's own voice, replacing whatever that voice played.
    virtual void play(AudioSourceId source, const AudioClip& clip, float volume, bool loop) = 0;
    // Silences the source's voice and its one-shots.
    virtual void stop(AudioSourceId source) = 0;
    virtual void pause(AudioSourceId source) = 0;
    virtual void resume(AudioSourceId source) = 0;
    // Volume of the source's own voice (one-shots keep the volume they started with).
    virtual void setVolume(AudioSourceId source, float volume) = 0;
    // A sound over the voice, at `volume`; any number may overlap.
    virtual void playOneShot(AudioSourceId source, const AudioClip& clip, float volume) = 0;
    // Once a frame, for back ends that need to tidy finished voices.
    virtual void update() {}
};

struct AudioEvent {
    double time = 0;        // game seconds when it was asked for
    std::string kind;       // "play", "stop", "pause", "resume", "volume", "oneshot"
    AudioSourceId source = 0;
    std::string clip;       // clip name, empty for stop/pause/resume/volume
    float volume = 0.f;     // for play, volume and oneshot
    bool loop = false;      // for play
};

class SilentAudioBackend final : public AudioBackend {
public:
    // `clock` stamps the entries (the engine's game time); without one they read 0.
    explicit SilentAudioBackend(std::function<double()> clock = {}, std::size_t keep = 10000)
        : clock_(std::move(clock)), keep_(keep ? keep : 1) {}

    void play(AudioSourceId source, const AudioClip& clip, float volume, bool loop) override;
    void stop(AudioSourceId source) override;
    void pause(AudioSourceId source) override;
    void resume(AudioSourceId source) override;
    void setVolume(AudioSourceId source, float volume) override;
    void playOneShot(AudioSourceId source, const AudioClip& clip, float volume) override;

    // The most recent entries, oldest first; a long headless run keeps the last `keep` of them.
    const std::deque<AudioEvent>& events() const { return events_; }
    std::size_t count(std::string_view kind) const;
    // The latest entry of that kind, or null.
    const AudioEvent* last(std::string_view kind) const;
    void clear() { events_.clear(); }

private:
    void record(AudioEvent e);

    std::function<double()> clock_;
    std::size_t keep_;
    std::deque<AudioEvent> events_;
};

} // namespace platform
