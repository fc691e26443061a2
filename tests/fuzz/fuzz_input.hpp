#pragma once
// Small pieces the fuzz targets share: splitting one input into the several texts a reader is
// given, and stopping with a line when a rule a target checks is broken (libFuzzer keeps the input).
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

// The part of `rest` up to its next NUL, which is dropped; `rest` keeps what follows.
inline std::string_view nextPart(std::string_view& rest) {
    const auto nul = rest.find('\0');
    const std::string_view part = rest.substr(0, nul);
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    return part;
}

inline void check(bool holds, const char* target, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

} // namespace fuzz
