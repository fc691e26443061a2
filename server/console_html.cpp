/*
 * Turns stored text and numbers into pieces of HTML and SVG, and takes request text apart into
 * named fields. The charts pass their title, bar labels and part name through escape() before
 * these reach the markup, while numbers are appended directly. formFields() and cookies() walk a
 * view forward one separator at a time and copy out what they keep. The functions share no
 * changing state, so they can be called in any order.
 */
#include "server/console_html.hpp"

#include <algorithm>

#include "server/http_server.hpp"
#include "server/log_text.hpp"
#include "server/reward_server.hpp"

namespace reward_server::console {

// The text is cleaned by logSafe() first and then read once, character by character, so the '&' of
// a reference just written is not escaped again: "a<b" gives "a&lt;b", not "a&amp;lt;b".
std::string escape(std::string_view text) {
    const std::string safe = logSafe(text);
    std::string out;
    out.reserve(safe.size() + 16);
    for (char c : safe) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::map<std::string, std::string> formFields(std::string_view text) {
    std::map<std::string, std::string> fields;
    // The '+' signs become spaces before percent-decoding, so an encoded plus survives: "a%2Bb+c"
    // becomes "a+b c". The other order would lose it.
    auto decode = [](std::string_view part) {
        std::string s(part);
        std::replace(s.begin(), s.end(), '+', ' ');
        return http::percentDecode(s);
    };
    // Pairs are split before they are decoded, so an encoded '&' or '=' stays inside its value.
    // Without a further '&', substr() takes the rest and the emptied view ends the loop.
    while (!text.empty()) {
        const auto amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        // Only the first '=' separates: "a=b=c" gives a the value "b=c", and a bare "a" gets an
        // empty value.
        fields.emplace(decode(pair.substr(0, eq)), eq == std::string_view::npos ? std::string() : decode(pair.substr(eq + 1)));
    }
    return fields;
}

std::map<std::string, std::string> cookies(std::string_view header) {
    std::map<std::string, std::string> out;
    auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        return s;
    };
    while (!header.empty()) {
        const auto semi = header.find(';');
        const std::string_view pair = trim(header.substr(0, semi));
        header = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
        const auto eq = pair.find('=');
        // Pieces without '=' or with nothing before it are skipped. Values are kept undecoded, and
        // emplace() lets the first of two equal names win.
        if (eq == std::string_view::npos || eq == 0) continue;
        out.emplace(std::string(pair.substr(0, eq)), std::string(pair.substr(eq + 1)));
    }
    return out;
}

std::string urlEncode(std::string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The byte must be unsigned: as a negative char, c >> 4 would index before the digits. Byte
    // 0xE9 gives 14 and 9, so "%E9".
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Division truncates towards zero, so -1234 gives -12 and -34 and the whole part carries the sign.
// For -5 the whole part is 0, which has no sign, so the "-" is added by hand: "-0.05".
std::string money(std::int64_t hundredths) {
    const std::int64_t whole = hundredths / 100, cents = hundredths % 100;
    std::string c = std::to_string(cents < 0 ? -cents : cents);
    if (c.size() < 2) c.insert(c.begin(), '0');
    return (hundredths < 0 && whole == 0 ? "-" : "") + std::to_string(whole) + "." + c;
}

std::string when(std::int64_t seconds) {
    if (seconds <= 0) return "-";
    std::string t = utcDateTime(seconds); // yyyy-MM-ddTHH:mm:ssZ
    return t.substr(0, 10) + " " + t.substr(11, 5);
}

namespace {

// A round step for the scale: 1, 2 or 5 times a power of ten, about a quarter of the top value.
std::int64_t niceStep(std::int64_t top) {
    std::int64_t step = 1;
    // Finds the smallest step of the 1, 2, 5 series whose fivefold reaches the top value. For 18,
    // neither 1 nor 2 is enough but 5 * 5 is, so 5; for 37 it goes on to 10.
    while (step * 5 < top) {
        if (step * 2 * 5 >= top) return step * 2;
        if (step * 5 * 5 >= top) return step * 5;
        step *= 10;
    }
    return step;
}

} // namespace

std::string barChart(std::string_view title, const std::vector<ChartBar>& bars, std::string_view partName) {
    const int width = 560, height = 220, left = 48, right = 12, top = 34, bottom = 30;
    const int plotW = width - left - right, plotH = height - top - bottom;
    std::int64_t maxValue = 0, total = 0;
    for (const auto& b : bars) {
        maxValue = std::max(maxValue, b.value);
        total += b.value;
    }
    // The floor of 4 gives an empty or all-zero chart a step of 1.
    const std::int64_t step = niceStep(std::max<std::int64_t>(maxValue, 4));
    // Rounds up to a whole number of steps: 37 with step 10 gives 40. It is at least one step, so
    // the divisions by scaleTop below never meet zero.
    const std::int64_t scaleTop = std::max<std::int64_t>(step * ((maxValue + step - 1) / step), step);
    std::string svg = "<svg class=\"chart\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
                      "\" role=\"img\" aria-label=\"" + escape(title) + "\" xmlns=\"http://www.w3.org/2000/svg\">";
    svg += "<text class=\"chart-title\" x=\"" + std::to_string(left) + "\" y=\"18\">" + escape(title) +
           "</text><text class=\"chart-total\" x=\"" + std::to_string(width - right) +
           "\" y=\"18\" text-anchor=\"end\">" + std::to_string(total) + " in " + std::to_string(bars.size()) +
           " days</text>";
    for (std::int64_t v = 0; v <= scaleTop; v += step) {
        // SVG's y grows downwards, so values are subtracted from the plot's foot at 190; scaleTop
        // lands on 34.
        const double y = top + plotH - double(v) / double(scaleTop) * plotH;
        svg += "<line class=\"grid\" x1=\"" + std::to_string(left) + "\" x2=\"" + std::to_string(width - right) +
               "\" y1=\"" + std::to_string(int(y)) + "\" y2=\"" + std::to_string(int(y)) + "\"/>";
        svg += "<text class=\"axis\" x=\"" + std::to_string(left - 6) + "\" y=\"" + std::to_string(int(y) + 4) +
               "\" text-anchor=\"end\">" + std::to_string(v) + "</text>";
    }
    const double slot = bars.empty() ? 0 : double(plotW) / double(bars.size());
    // With 30 bars every fifth is labelled, and the last one too. The minimum of 1 keeps the
    // modulo below from dividing by zero when there are fewer than six bars.
    const std::size_t labelEvery = std::max<std::size_t>(1, bars.size() / 6);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto& b = bars[i];
        const double x = left + slot * double(i) + slot * 0.15, w = std::max(1.0, slot * 0.7);
        const double h = double(b.value) / double(scaleTop) * plotH;
        // The parameter hides the chart's own height inside the lambda. Both rectangles carry the
        // same tooltip, so it reads alike wherever the pointer rests.
        auto rect = [&](const char* cls, double height) {
            svg += "<rect class=\"" + std::string(cls) + "\" x=\"" + std::to_string(x) + "\" y=\"" +
                   std::to_string(top + plotH - height) + "\" width=\"" + std::to_string(w) + "\" height=\"" +
                   std::to_string(height) + "\"><title>" + escape(b.label) + ": " + std::to_string(b.value) +
                   (b.part >= 0 ? ", " + escape(partName) + " " + std::to_string(b.part) : std::string()) +
                   "</title></rect>";
        };
        if (b.value > 0) rect("bar", h);
        // Drawn after the full bar because later SVG shapes cover earlier ones. A part of 0 shows
        // in the tooltip only.
        if (b.part > 0) rect("bar-part", double(b.part) / double(scaleTop) * plotH);
        if (i % labelEvery == 0 || i + 1 == bars.size())
            svg += "<text class=\"axis\" x=\"" + std::to_string(x + w / 2) + "\" y=\"" + std::to_string(height - 10) +
                   "\" text-anchor=\"middle\">" + escape(b.label) + "</text>";
    }
    svg += "<line class=\"baseline\" x1=\"" + std::to_string(left) + "\" x2=\"" + std::to_string(width - right) +
           "\" y1=\"" + std::to_string(top + plotH) + "\" y2=\"" + std::to_string(top + plotH) + "\"/></svg>";
    return svg;
}

std::string sparkline(const std::vector<std::int64_t>& values) {
    const int width = 96, height = 24;
    std::string svg = "<svg class=\"spark\" viewBox=\"0 0 96 24\" width=\"96\" height=\"24\" xmlns=\"http://www.w3.org/2000/svg\">";
    // A line needs two points, and this also keeps size() - 1 from being zero. With fewer values
    // the element is returned empty.
    if (values.size() >= 2) {
        const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
        // At least 1, so equal values give a flat line at the foot instead of a division by zero.
        const double range = double(std::max<std::int64_t>(1, *hi - *lo));
        std::string points;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double x = 2 + double(width - 4) * double(i) / double(values.size() - 1);
            // The lowest value lies at 22 and the highest at 2: 10, 20, 15 give y of 22, 2 and 12.
            const double y = height - 2 - double(values[i] - *lo) / range * (height - 4);
            points += std::to_string(x) + "," + std::to_string(y) + " ";
        }
        svg += "<polyline points=\"" + points + "\"/>";
    }
    return svg + "</svg>";
}

} // namespace reward_server::console
