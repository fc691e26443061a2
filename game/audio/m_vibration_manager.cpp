/*
 * Fetches the platform's vibrator once, when the single manager is built, and hands each vibration
 * time to it unchanged.
 */
#include "game/audio/m_vibration_manager.hpp"

#include "platform/outside/vibrator.hpp"

M_VibrationManager& M_VibrationManager::instance() {
    static M_VibrationManager manager;
    return manager;
}

M_VibrationManager::M_VibrationManager() : androidVibrator(&platform::Vibrator::systemService()) {}

void M_VibrationManager::Vibrate(std::int64_t time) {
    if (androidVibrator) androidVibrator->vibrate(time);
}
