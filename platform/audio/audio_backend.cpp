/*
 * Plays nothing and instead turns each call into a log entry that count and last can search. All
 * calls go through record, which stamps the time and drops the oldest entries beyond the limit.
 */
#include "platform/audio/audio_backend.hpp"

namespace platform {

void SilentAudioBackend::record(AudioEvent e) {
    // Replaces the 0 the callers put in the time slot.
    e.time = clock_ ? clock_() : 0.0;
    events_.push_back(std::move(e));
    while (events_.size() > keep_) events_.pop_front();
}

void SilentAudioBackend::play(AudioSourceId source, const AudioClip& clip, float volume, bool loop) {
    record({0, "play", source, clip.name, volume, loop});
}
void SilentAudioBackend::stop(AudioSourceId source) { record({0, "stop", source, {}, 0.f, false}); }
void SilentAudioBackend::pause(AudioSourceId source) { record({0, "pause", source, {}, 0.f, false}); }
void SilentAudioBackend::resume(AudioSourceId source) { record({0, "resume", source, {}, 0.f, false}); }
void SilentAudioBackend::setVolume(AudioSourceId source, float volume) {
    record({0, "volume", source, {}, volume, false});
}
void SilentAudioBackend::playOneShot(AudioSourceId source, const AudioClip& clip, float volume) {
    record({0, "oneshot", source, clip.name, volume, false});
}

std::size_t SilentAudioBackend::count(std::string_view kind) const {
    std::size_t n = 0;
    // The comparison adds 1 or 0. Entries already dropped are not counted.
    for (const auto& e : events_) n += e.kind == kind;
    return n;
}

// Searches from the newest entry back. The pointer leads into the log itself, so it is good only
// until that entry is dropped or the log cleared.
const AudioEvent* SilentAudioBackend::last(std::string_view kind) const {
    for (auto it = events_.rbegin(); it != events_.rend(); ++it)
        if (it->kind == kind) return &*it;
    return nullptr;
}

} // namespace platform
