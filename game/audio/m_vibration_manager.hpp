#pragma once
// Vibrates the phone for a number of milliseconds through the platform's vibrator service.
// Callers go through the game manager's Vibrate, which checks the player's setting first.
#include <cstdint>

namespace platform {
class Vibrator;
}

class M_VibrationManager {
public:
    // The single manager, made on first use; it asks the platform for its vibrator then.
    static M_VibrationManager& instance();

    platform::Vibrator* androidVibrator = nullptr;

    void Vibrate(std::int64_t time);

private:
    M_VibrationManager();
};
