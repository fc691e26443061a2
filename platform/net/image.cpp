#include "platform/net/image.hpp"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>

#include "platform/core/log.hpp"

namespace platform {

namespace {

// Pictures bigger than this are refused before decoding: a hostile header must not make us
// allocate gigabytes.
constexpr long long kMaxImagePixels = 8192LL * 8192LL;

} // namespace

std::optional<DecodedImage> decodeImage(std::string_view bytes, std::string_view where) {
    int w = 0, h = 0, channels = 0;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(std::min<std::size_t>(bytes.size(), INT32_MAX));
    if (!stbi_info_from_memory(data, size, &w, &h, &channels)) {
        Log::warning(cat("image from ", where, " is not a picture we can read (", stbi_failure_reason(), ")"));
        return std::nullopt;
    }
    if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > kMaxImagePixels) {
        Log::warning(cat("image from ", where, " is ", w, "x", h, ", too large to decode"));
        return std::nullopt;
    }
    stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
    if (!pixels) {
        Log::warning(cat("image from ", where, " could not be decoded (", stbi_failure_reason(), ")"));
        return std::nullopt;
    }
    DecodedImage image;
    image.width = w;
    image.height = h;
    image.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return image;
}

std::optional<std::vector<std::uint8_t>> encodePng(const DecodedImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != std::size_t(image.width) * std::size_t(image.height) * 4)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    const auto append = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
        const auto* first = static_cast<const std::uint8_t*>(data);
        bytes->insert(bytes->end(), first, first + size);
    };
    if (!stbi_write_png_to_func(append, &out, image.width, image.height, 4, image.rgba.data(), image.width * 4))
        return std::nullopt;
    return out;
}

} // namespace platform
