#include "game/audio/m_audio_manager.hpp"
#include "platform/core/resources.hpp"
void registerGameAudioComponents(platform::ComponentRegistry&) {}
