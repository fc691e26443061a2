/*
 * Tracks what each source is playing by the game clock and passes every change on to the audio
 * system's back end. The back end is never asked for a position: isPlaying() and time() work it
 * out from resumedAt_ and playedBefore_. A clip that runs out therefore leaves state_ at Playing,
 * and code that needs the truth calls isPlaying(). Enabling a source registers it with the system,
 * which then calls sendVolume() when the listener's volume changes.
 */
#include "platform/audio/audio_source.hpp"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_system.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"

namespace platform {

AudioSystem& AudioSource::system() const { return engine().system<AudioSystem>(); }
double AudioSource::now() const { return engine().time(); }

// Taken on first use; 0 means none yet, and nextId() starts at 1.
AudioSourceId AudioSource::id() const {
    if (id_ == 0) id_ = system().nextId();
    return id_;
}

float AudioSource::effectiveVolume() const {
    if (mute_) return 0.f;
    auto* sys = engine().findSystem<AudioSystem>();
    return volume_ * (sys ? sys->listenerGain() : 1.f);
}

// A stopped voice needs no update, since play() passes the current volume itself.
void AudioSource::sendVolume() {
    if (state_ != State::Stopped) system().backend().setVolume(id(), effectiveVolume());
}

void AudioSource::clip(std::shared_ptr<const AudioClip> c) {
    if (c == clip_) return;
    // A new clip ends the old one, as with the usual engines; play() starts the new one.
    if (state_ != State::Stopped) {
        system().backend().stop(id());
        state_ = State::Stopped;
        // The back end's stop ends this source's one-shots as well, so their end times go too.
        oneShotEnds_.clear();
    }
    clip_ = std::move(c);
}

void AudioSource::volume(float v) {
    if (!std::isfinite(v)) {
        Log::error(cat("audio source '", object().path(), "': volume ", v, " ignored"));
        return;
    }
    v = std::clamp(v, 0.f, 1.f);
    if (v == volume_) return;
    volume_ = v;
    sendVolume();
}

void AudioSource::mute(bool on) {
    if (on == mute_) return;
    mute_ = on;
    sendVolume();
}

void AudioSource::play() {
    if (!clip_) return; // a missing clip is a silent one
    if (!isActiveAndEnabled()) {
        Log::warning(cat("audio source '", object().path(), "' is inactive; '", clip_->name, "' not played"));
        return;
    }
    state_ = State::Playing;
    // loop() may change while the clip runs; time() and isPlaying() must follow the mode the back
    // end was given.
    playingLoop_ = loop_;
    resumedAt_ = now();
    playedBefore_ = 0;
    system().backend().play(id(), *clip_, effectiveVolume(), loop_);
}

void AudioSource::stop() {
    // One-shots can sound while the voice is stopped, so both are checked.
    if (state_ == State::Stopped && oneShotsPlaying() == 0) return;
    state_ = State::Stopped;
    oneShotEnds_.clear();
    system().backend().stop(id());
}

void AudioSource::pause() {
    if (!isPlaying()) return;
    // Banks the stretch just played. Started at 10 and paused at 13, it holds 3; resumed at 20,
    // time() at 22 gives 3 + 2 = 5.
    playedBefore_ += now() - resumedAt_;
    state_ = State::Paused;
    system().backend().pause(id());
}

void AudioSource::unPause() {
    if (state_ != State::Paused) return;
    state_ = State::Playing;
    resumedAt_ = now();
    system().backend().resume(id());
}

float AudioSource::time() const {
    if (state_ == State::Stopped || !clip_) return 0.f;
    double played = playedBefore_ + (state_ == State::Playing ? now() - resumedAt_ : 0.0);
    const double length = lengthOf(*clip_);
    // lengthOf() is always above zero, so the remainder is defined: 10 seconds into a looping
    // 4-second clip gives 2.
    if (playingLoop_) return float(std::fmod(played, length));
    return float(std::min(played, length));
}

bool AudioSource::isPlaying() const {
    if (state_ != State::Playing || !clip_) return false;
    if (playingLoop_) return true;
    return playedBefore_ + (now() - resumedAt_) < double(lengthOf(*clip_));
}

void AudioSource::playOneShot(std::shared_ptr<const AudioClip> c, float volumeScale) {
    if (!c) return;
    if (!isActiveAndEnabled()) {
        Log::warning(cat("audio source '", object().path(), "' is inactive; one-shot '", c->name, "' not played"));
        return;
    }
    if (!std::isfinite(volumeScale) || volumeScale < 0.f) {
        Log::error(cat("audio source '", object().path(), "': volume scale ", volumeScale, " taken as 0"));
        volumeScale = 0.f;
    }
    const double t = now();
    // Ended one-shots are dropped before each new one, so the list does not grow with every sound
    // played.
    std::erase_if(oneShotEnds_, [t](double end) { return end <= t; });
    oneShotEnds_.push_back(t + lengthOf(*c));
    // The scale may exceed 1; only the product is capped, so 0.5 × 3 plays at 1.
    system().backend().playOneShot(id(), *c, std::min(effectiveVolume() * volumeScale, 1.f));
}

int AudioSource::oneShotsPlaying() const {
    const double t = now();
    std::erase_if(oneShotEnds_, [t](double end) { return end <= t; });
    return int(oneShotEnds_.size());
}

void AudioSource::onEnable() {
    system().add(*this);
    if (playOnAwake_ && clip_) play();
}

void AudioSource::onDisable() {
    stop();
    // The system keeps a plain pointer to this source, so it must be taken out here.
    if (auto* sys = engine().findSystem<AudioSystem>()) sys->remove(*this);
}

} // namespace platform
