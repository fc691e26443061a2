#pragma once
// Desktop stand-in for the reward SDK's Java class "AndroidIdClient": a device id that stays
// the same for one data directory, as a phone's id stays the same for one install. Made once
// from strong random bytes (16 lowercase hexadecimal digits, the form of an Android id) and kept
// in the file "android_id" of the current activity's data directory.
#include <string>

namespace platform {

class Settings;

class AndroidIdClient {
public:
    static constexpr const char* kFileName = "android_id";
    // Setting name of the failure switch (a flag): the id cannot be obtained.
    static constexpr const char* FailSetting = "android_id_fail";

    AndroidIdClient() = default;

    // Empty when no id can be had: no current activity, or the failure switch is on. When the
    // directory cannot be written the id of this run is still given, with a log line, but the
    // next run will see another.
    std::string getDeviceId();

    // --- stand-in controls (process-wide, as the phone is) --------------------------------------
    static void configure(const Settings& settings);
    static void failing(bool on);
    static bool failing();
};

} // namespace platform
