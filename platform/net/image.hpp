#pragma once
// A decoded picture in memory: tightly packed 8-bit RGBA rows, top row first; and the two ways
// between it and a file's bytes. Both take milliseconds for a large picture: call them off the
// main thread (the HTTP worker, the cache files' worker).
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// PNG or JPEG to RGBA; nullopt (logged, naming `where`) for bytes that are not one of those or a
// picture larger than 2048 x 2048 pixels.
std::optional<DecodedImage> decodeImage(std::string_view bytes, std::string_view where);
// A PNG file's bytes; nullopt for an empty or inconsistent image.
std::optional<std::vector<std::uint8_t>> encodePng(const DecodedImage& image);

} // namespace platform
