#pragma once
// A sound emitter: one voice for its own clip (music, a loop) and any number of one-shots over it.
// Playback time is game time: a non-looping clip stops counting as playing once its length has
// passed. Sounds go to the AudioSystem's back end; turning the object off stops them.
#include <memory>
#include <vector>

#include "platform/audio/audio_backend.hpp"
#include "platform/core/component.hpp"
#include "platform/core/resources.hpp"

namespace platform {

class AudioSystem;

class AudioSource final : public Component {
public:
    // How long a clip whose file did not tell its length counts as playing.
    static constexpr float unknownClipLength = 1.f;

    AudioSource() = default;

    // Changing the clip stops what the voice was playing; play() starts the new one.
    const std::shared_ptr<const AudioClip>& clip() const { return clip_; }
    void clip(std::shared_ptr<const AudioClip> c);

    // 0..1; out-of-range values are clamped.
    float volume() const { return volume_; }
    void volume(float v);
    // Takes effect at the next play().
    bool loop() const { return loop_; }
    void loop(bool on) { loop_ = on; }
    bool mute() const { return mute_; }
    void mute(bool on);
    // Play the clip whenever the source becomes active and enabled.
    bool playOnAwake() const { return playOnAwake_; }
    void playOnAwake(bool on) { playOnAwake_ = on; }

    // Starts the clip from its beginning (again, when it was playing). Nothing without a clip.
    void play();
    // Stops the clip and this source's one-shots.
    void stop();
    void pause();
    void unPause();
    bool isPlaying() const;
    bool isPaused() const { return state_ == State::Paused; }
    // Seconds into the clip.
    float time() const;

    // `clip` once over the voice, at volume() × volumeScale; the source's clip is not touched.
    void playOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1.f);
    // One-shots of this source still sounding.
    int oneShotsPlaying() const;

    // What the back end is told: volume × the listener's volume, 0 when either is muted.
    float effectiveVolume() const;
    AudioSourceId id() const;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class AudioSystem;
    enum class State { Stopped, Playing, Paused };

    AudioSystem& system() const;
    double now() const;
    void sendVolume();
    static float lengthOf(const AudioClip& c) { return c.length > 0.f ? c.length : unknownClipLength; }

    std::shared_ptr<const AudioClip> clip_;
    float volume_ = 1.f;
    bool loop_ = false;
    bool mute_ = false;
    bool playOnAwake_ = true;

    State state_ = State::Stopped;
    bool playingLoop_ = false; // loop as it was when play() ran
    double resumedAt_ = 0;     // game time the voice last started or resumed
    double playedBefore_ = 0;  // seconds played before the last resume
    mutable std::vector<double> oneShotEnds_;
    mutable AudioSourceId id_ = 0;
};

} // namespace platform
