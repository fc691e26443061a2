/*
 * Routes the sources' sound to one back end and keeps the gain they share. Sources add and remove
 * themselves as they are enabled and disabled. A change of listener volume, mute or application
 * pause goes through resendVolumes(), where each source works out its effective volume again and
 * sends it.
 */
#include "platform/audio/audio_system.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/log.hpp"

namespace platform {

AudioSystem::AudioSystem(Engine& engine) : engine_(engine) {
    // Comes first so that backend_ is never null, which backend() and endFrame() rely on.
    setBackend(nullptr);
    pausedSilence_ = engine.applicationPause().reported();
    engine.applicationPause().subscribe(this, [this](bool paused) {
        pausedSilence_ = paused;
        resendVolumes();
    });
}

// The subscribed callback holds this, so it must not outlive the system.
AudioSystem::~AudioSystem() { engine_.applicationPause().unsubscribe(this); }

void AudioSystem::setBackend(std::unique_ptr<AudioBackend> backend) {
    if (!backend) {
        Engine* e = &engine_;
        auto quiet = std::make_unique<SilentAudioBackend>([e] { return e->time(); });
        silent_ = quiet.get();
        backend = std::move(quiet);
    } else {
        // Null for any other kind of back end, as silent() promises.
        silent_ = dynamic_cast<SilentAudioBackend*>(backend.get());
    }
    if (backend_) backend_->update();
    backend_ = std::move(backend);
    // Music that was playing keeps playing on the new device (from its start: devices do not
    // share positions). One-shots are short and are left to end where they were.
    for (auto* s : sources_)
        if (s->isPlaying() && s->clip()) backend_->play(s->id(), *s->clip(), s->effectiveVolume(), s->playingLoop_);
}

void AudioSystem::listenerVolume(float v) {
    if (!std::isfinite(v)) {
        Log::error(cat("audio: listener volume ", v, " ignored"));
        return;
    }
    listenerVolume_ = std::clamp(v, 0.f, 1.f);
    resendVolumes();
}

void AudioSystem::listenerMute(bool on) {
    if (on == listenerMute_) return;
    listenerMute_ = on;
    resendVolumes();
}

void AudioSystem::resendVolumes() {
    for (auto* s : sources_) s->sendVolume();
}

void AudioSystem::add(AudioSource& s) {
    // Adding a source twice keeps its first place and avoids sending its volume twice.
    if (std::find(sources_.begin(), sources_.end(), &s) == sources_.end()) sources_.push_back(&s);
}

void AudioSystem::remove(AudioSource& s) { sources_.erase(std::remove(sources_.begin(), sources_.end(), &s), sources_.end()); }

} // namespace platform
