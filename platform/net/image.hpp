#pragma once
// A decoded picture in memory: tightly packed 8-bit RGBA rows, top row first.
#include <cstdint>
#include <vector>

namespace platform {

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

} // namespace platform
