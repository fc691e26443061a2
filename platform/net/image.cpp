#include "platform/net/image.hpp"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>

#include "platform/core/log.hpp"

namespace platform {

namespace {

// What is downloaded is a player's profile picture, drawn a few hundred pixels wide at most. A
// bigger one is refused before decoding: a header can claim any size, and a few bytes can make
// the decoder fill out the whole of what it claims.
constexpr long long kMaxImagePixels = 2048LL * 2048LL;

// Only the forms profile pictures come in reach the decoder. The system's decoder also reads
// PNM, PSD, HDR, PIC, TGA, BMP and GIF, and reads past its buffer on some cut-off ones (a 16-bit
// PNM with too few samples), so nothing else downloaded is given to it.
bool isPngOrJpeg(std::string_view bytes) {
    constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
    constexpr std::string_view kJpeg("\xff\xd8\xff", 3);
    return bytes.starts_with(kPng) || bytes.starts_with(kJpeg);
}

// The system's JPEG decoder copies each Huffman table's symbols into arrays of 256 without
// checking that the sixteen counts before them add up to no more, and writes past the arrays
// when they do. Every table in the file is checked first: between and after scans too, where a
// progressive picture defines more. Bytes past the end read as zero, as the decoder reads them.
bool jpegHuffmanTablesFit(std::string_view bytes) {
    const auto at = [&](std::size_t i) -> std::size_t { return i < bytes.size() ? std::uint8_t(bytes[i]) : 0; };
    std::size_t i = 2;
    while (i + 1 < bytes.size()) {
        const std::size_t marker = at(i + 1);
        // Entropy-coded data, a stuffed or fill byte, or a marker without a length.
        if (at(i) != 0xFF || marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            i += 2;
            continue;
        }
        if (marker == 0xD9) return true;
        const std::size_t length = at(i + 2) << 8 | at(i + 3);
        if (marker == 0xC4) {
            const std::size_t end = i + 2 + length;
            for (std::size_t table = i + 4; table < end && table < bytes.size();) {
                std::size_t symbols = 0;
                for (std::size_t k = 1; k <= 16; ++k) symbols += at(table + k);
                if (symbols > 256) return false;
                table += 17 + symbols;
            }
        }
        i += 2 + std::max<std::size_t>(length, 2);
    }
    return true;
}

} // namespace

std::optional<DecodedImage> decodeImage(std::string_view bytes, std::string_view where) {
    if (!isPngOrJpeg(bytes)) {
        Log::warning(cat("image from ", where, " is not a PNG or JPEG picture"));
        return std::nullopt;
    }
    if (bytes[0] == '\xff' && !jpegHuffmanTablesFit(bytes)) {
        Log::warning(cat("image from ", where, " is a JPEG picture with a corrupt Huffman table"));
        return std::nullopt;
    }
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
