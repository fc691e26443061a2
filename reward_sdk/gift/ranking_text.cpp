/*
 * Names are cleaned first and measured afterwards, so removed characters do not count toward the
 * limits.
 */
#include "reward_sdk/gift/ranking_text.hpp"

#include "platform/core/utf8_text.hpp"

namespace Tarnvale::Sdk::Gift::RankingText {

std::string Clean(std::string_view text) { return platform::utf8::clean(text); }

std::size_t Characters(std::string_view utf8) { return platform::utf8::characters(utf8); }

std::string Cut(std::string_view text, std::size_t atLeast, std::size_t keep) {
    // With 9 and 7, eight characters stay whole, while nine become seven and the dots.
    if (Characters(text) < atLeast) return std::string(text);
    return std::string(text.substr(0, platform::utf8::byteOfCharacter(text, keep))) + "...";
}

std::string PodiumName(std::string_view name) { return Cut(Clean(name), 9, 7); }

std::string RowName(std::string_view name) { return Cut(Clean(name), 12, 10); }

} // namespace Tarnvale::Sdk::Gift::RankingText
