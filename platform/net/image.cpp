#include "platform/net/image.hpp"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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

// The system's JPEG decoder trusts a file's tables more than it should:
// - it copies each Huffman table's symbols into arrays of 256 without checking that the sixteen
//   counts before them add up to no more, and writes past the arrays when they do;
// - it multiplies coefficients by quantization values in int, and 16-bit values (which only
//   12-bit pictures may have; it decodes 8-bit ones only) overflow it;
// - a scan that uses a table the file never defined reads whatever its memory held.
// So every table is checked where it is defined (between and after scans too, where a progressive
// picture defines more), and every scan must use defined ones only. Bytes past the end read as
// zero, as the decoder reads them.
bool jpegTablesSound(std::string_view bytes) {
    const auto at = [&](std::size_t i) -> std::size_t { return i < bytes.size() ? std::uint8_t(bytes[i]) : 0; };
    unsigned quantization = 0, dcTables = 0, acTables = 0; // bit n: table n defined
    struct Component {
        std::size_t id, table;
    };
    std::vector<Component> frame;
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
        const std::size_t end = i + 2 + length;
        if (marker == 0xC4) {
            for (std::size_t table = i + 4; table < end && table < bytes.size();) {
                std::size_t symbols = 0;
                for (std::size_t k = 1; k <= 16; ++k) symbols += at(table + k);
                if (symbols > 256) return false;
                (at(table) >> 4 ? acTables : dcTables) |= 1u << (at(table) & 3);
                table += 17 + symbols;
            }
        } else if (marker == 0xDB) {
            for (std::size_t table = i + 4; table < end && table < bytes.size(); table += 65) {
                if (at(table) >> 4 != 0) return false;
                quantization |= 1u << (at(table) & 3);
            }
        } else if (marker >= 0xC0 && marker <= 0xC2) {
            frame.clear();
            for (std::size_t c = 0, count = at(i + 9); c < count; ++c)
                frame.push_back({at(i + 10 + 3 * c), at(i + 12 + 3 * c) & 3});
        } else if (marker == 0xDA) {
            for (const auto& component : frame)
                if (!(quantization >> component.table & 1)) return false;
            const std::size_t count = at(i + 4);
            const std::size_t first = at(i + 5 + 2 * count), last = at(i + 6 + 2 * count);
            for (std::size_t c = 0; c < count; ++c) {
                const std::size_t tables = at(i + 6 + 2 * c);
                if (first == 0 && !(dcTables >> (tables >> 4 & 3) & 1)) return false;
                if (last > 0 && !(acTables >> (tables & 3) & 1)) return false;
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
    if (bytes[0] == '\xff' && !jpegTablesSound(bytes)) {
        Log::warning(cat("image from ", where, " is a JPEG picture with tables we do not decode"));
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
