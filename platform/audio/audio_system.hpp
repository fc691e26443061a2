#pragma once
// The frame system of sound: owns the back end (silent until the desktop sets a device one),
// the listener's volume and mute, and knows every active audio source.
#include <memory>
#include <vector>

#include "platform/audio/audio_backend.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/core/engine.hpp"

namespace platform {

class AudioSystem final : public FrameSystem {
public:
    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;

    int order() const override { return 900; }
    void endFrame() override { backend_->update(); }

    Engine& engine() const { return engine_; }

    AudioBackend& backend() const { return *backend_; }
    // Null goes back to a silent back end. Sources that are playing carry on in the new one.
    void setBackend(std::unique_ptr<AudioBackend> backend);
    // The record of what was played, while the silent back end is in use; null otherwise.
    SilentAudioBackend* silent() const { return silent_; }

    // Scales every source (0..1); muting silences them all without losing the volume.
    float listenerVolume() const { return listenerVolume_; }
    void listenerVolume(float v);
    bool listenerMute() const { return listenerMute_; }
    void listenerMute(bool on);
    // Silent while the application is paused (in the background or under an ad), as a phone
    // silences an app it covers; the listener's own volume and mute are kept.
    bool pausedSilence() const { return pausedSilence_; }
    float listenerGain() const { return listenerMute_ || pausedSilence_ ? 0.f : listenerVolume_; }

    // Active and enabled sources, in the order they were enabled.
    const std::vector<AudioSource*>& sources() const { return sources_; }
    void add(AudioSource& s);
    void remove(AudioSource& s);
    AudioSourceId nextId() { return ++lastId_; }

private:
    void resendVolumes();

    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    SilentAudioBackend* silent_ = nullptr;
    float listenerVolume_ = 1.f;
    bool listenerMute_ = false;
    bool pausedSilence_ = false;
    std::vector<AudioSource*> sources_;
    AudioSourceId lastId_ = 0;
};

} // namespace platform
