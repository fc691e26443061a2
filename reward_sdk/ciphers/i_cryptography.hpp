#pragma once
// A text-to-text cipher for values the SDK keeps on the device (the two balance copies).
// "No result" is std::nullopt: an unusable key, text that is not a cipher text of ours, bad
// padding. Callers treat it as "nothing readable here", never as a crash.
#include <optional>
#include <string>
#include <string_view>

namespace Tarnvale::Sdk::Gift {

class ICryptography {
public:
    virtual ~ICryptography() = default;
    virtual std::optional<std::string> Encode(std::string_view text) const = 0;
    virtual std::optional<std::string> Decode(std::string_view text) const = 0;
};

} // namespace Tarnvale::Sdk::Gift
