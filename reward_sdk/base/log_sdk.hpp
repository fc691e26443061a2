#pragma once
// The SDK's switchable logger. Off until the host turns it on, so a release build that never
// calls IsLogOn(true) prints nothing from the SDK. The game writes its own diagnostics through it too.
#include <concepts>
#include <exception>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/log.hpp"

namespace Tarnvale::Sdk::Base {

class LogSdk {
public:
    static bool IsLogOn();
    static void IsLogOn(bool on);

    // A message is any value with a text form (strings, numbers, bools, enums); several pieces
    // are joined without separators: LogError("code ", code).
    template <class First, class... Rest>
    static void Log(const First& first, const Rest&... rest) {
        if (IsLogOn()) Write(platform::LogLevel::Info, Text(first, rest...));
    }
    template <class First, class... Rest>
    static void LogWarning(const First& first, const Rest&... rest) {
        if (IsLogOn()) Write(platform::LogLevel::Warning, Text(first, rest...));
    }
    template <class First, class... Rest>
    static void LogError(const First& first, const Rest&... rest) {
        if (IsLogOn()) Write(platform::LogLevel::Error, Text(first, rest...));
    }
    // The engine has no level of its own for exceptions; they go out as errors.
    static void LogException(const std::exception& exception);

private:
    static void Write(platform::LogLevel level, std::string_view text);

    template <class T>
    static void Append(std::ostream& out, const T& value) {
        if constexpr (std::is_convertible_v<const T&, const char*>) {
            // A null C string has no text; streaming it would be undefined.
            const char* s = value;
            out << (s ? s : "null");
        } else if constexpr (requires(std::ostream& o, const T& v) { o << v; }) {
            out << value;
        } else if constexpr (std::is_enum_v<T>) {
            out << static_cast<long long>(static_cast<std::underlying_type_t<T>>(value));
        } else {
            static_assert(std::is_enum_v<T>, "LogSdk messages must have a text form (operator<<)");
        }
    }

    template <class... Parts>
    static std::string Text(const Parts&... parts) {
        std::ostringstream out;
        out << std::boolalpha;
        (Append(out, parts), ...);
        return out.str();
    }
};

} // namespace Tarnvale::Sdk::Base
