#pragma once
// The audio layer in one include, and its template factory.
#include "platform/audio/audio_backend.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/audio/audio_system.hpp"

namespace platform {

class ComponentRegistry;

// "AudioSource": "clip" (resource path), "volume" (0..1), "loop", "mute", "playOnAwake".
void registerAudioComponents(ComponentRegistry& registry);

} // namespace platform
