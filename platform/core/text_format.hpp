#pragma once
// The fixed number and date texts the game shows, stores and sends. Culture-free: a comma groups
// thousands, a point marks decimals and dates keep one order, whatever the device's language, so a
// saved date compares equal on every phone and the server reads every date the same way.
#include <cstdint>
#include <string>

namespace platform {

// ("{0:N2}") Two decimals and grouped thousands: 1234.565 -> "1,234.57". Rounded to hundredths
// half away from zero after scaling by 100 in double precision; an amount that rounds to zero has
// no sign ("0.00", never "-0.00").
std::string formatN2(double value);
// ("F2") The same rounding without grouping: "1234.57".
std::string formatF2(double value);
// "F2" of an amount kept in hundredths, exact for every whole number: 123457 -> "1234.57",
// -5 -> "-0.05".
std::string formatHundredths(std::int64_t hundredths);

struct CivilDate {
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    bool operator==(const CivilDate&) const = default;
};

// The date of a moment (seconds since 1970-01-01 00:00 UTC) in the device's time zone, or in UTC.
CivilDate localDateOf(std::int64_t secondsSince1970);
CivilDate utcDateOf(std::int64_t secondsSince1970);
// Today in the device's time zone.
CivilDate localToday();

// The short date: "MM/dd/yyyy" with leading zeros ("03/07/2026").
std::string shortDateText(const CivilDate& date);
// "yyyy-MM-dd" ("2026-03-07").
std::string isoDateText(const CivilDate& date);

} // namespace platform
