#include "platform/core/text_format.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace platform {
namespace {

void groupThousands(std::string& whole) {
    for (int i = int(whole.size()) - 3; i > 0; i -= 3) whole.insert(std::size_t(i), ",");
}

std::string fixed2(double value, bool grouped) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    const double scaled = value * 100.0;
    // Hundredths counted in an integer first, so 0.005 and friends never show three digits or a
    // "-0.00". Past what a 64-bit count holds (2^63) a double has no fraction left: its digits and ".00".
    if (!(std::fabs(scaled) < 9223372036854775808.0)) {
        char digits[400];
        const auto end = std::to_chars(digits, digits + sizeof digits, std::fabs(value), std::chars_format::fixed, 0).ptr;
        std::string whole(digits, end);
        if (grouped) groupThousands(whole);
        return (value < 0 ? "-" : "") + whole + ".00";
    }
    const long long cents = std::llround(scaled);
    const bool negative = cents < 0;
    const unsigned long long abs = negative ? 0ULL - static_cast<unsigned long long>(cents)
                                            : static_cast<unsigned long long>(cents);
    std::string whole = std::to_string(abs / 100);
    if (grouped) groupThousands(whole);
    char frac[4];
    std::snprintf(frac, sizeof frac, "%02llu", abs % 100);
    return (negative ? "-" : "") + whole + "." + frac;
}

// A moment the C library cannot place (far outside its calendar) leaves the parts zero, as the
// texts have always shown it.
CivilDate civil(const std::tm& parts) { return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday}; }

} // namespace

std::string formatN2(double value) { return fixed2(value, true); }
std::string formatF2(double value) { return fixed2(value, false); }

CivilDate localDateOf(std::int64_t secondsSince1970) {
    const std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm parts{};
    localtime_r(&t, &parts);
    return civil(parts);
}

CivilDate utcDateOf(std::int64_t secondsSince1970) {
    const std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm parts{};
    gmtime_r(&t, &parts);
    return civil(parts);
}

CivilDate localToday() {
    return localDateOf(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
}

std::string shortDateText(const CivilDate& date) {
    char text[48];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.month, date.day, date.year);
    return text;
}

std::string isoDateText(const CivilDate& date) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::string formatHundredths(std::int64_t hundredths) {
    const bool negative = hundredths < 0;
    // Written so that the smallest value does not overflow on negation.
    const std::uint64_t v = negative ? std::uint64_t(-(hundredths + 1)) + 1 : std::uint64_t(hundredths);
    std::string cents = std::to_string(v % 100);
    if (cents.size() < 2) cents.insert(cents.begin(), '0');
    return (negative ? "-" : "") + std::to_string(v / 100) + "." + cents;
}

} // namespace platform
