#include "platform/net/image.hpp"

#include <png.h>
#include <stb_image_write.h>
#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/core/log.hpp"

namespace platform {

namespace {

// What is downloaded is a player's profile picture, drawn a few hundred pixels wide at most. A
// bigger one is refused before decoding: a header can claim any size, and a few bytes can make
// the decoder fill out the whole of what it claims.
constexpr long long kMaxImagePixels = 2048LL * 2048LL;

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::string_view kJpegSignature("\xff\xd8\xff", 3);

bool sizeAllowed(long long w, long long h, std::string_view where) {
    if (w > 0 && h > 0 && w * h <= kMaxImagePixels) return true;
    Log::warning(cat("image from ", where, " is ", w, "x", h, ", too large to decode"));
    return false;
}

// libpng's simplified reader: it checks every chunk's CRC and length and handles its own errors,
// so nothing of libpng's longjmp crosses our frames.
std::optional<DecodedImage> decodePng(std::string_view bytes, std::string_view where) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        Log::warning(cat("image from ", where, " is not a PNG picture we can read (", png.message, ")"));
        png_image_free(&png);
        return std::nullopt;
    }
    if (!sizeAllowed(png.width, png.height, where)) {
        png_image_free(&png);
        return std::nullopt;
    }
    png.format = PNG_FORMAT_RGBA;
    DecodedImage image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        Log::warning(cat("image from ", where, " could not be decoded (", png.message, ")"));
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

// libjpeg-turbo through its TurboJPEG interface, which reports errors as values. A warning
// (corrupt data the library would guess its way through) refuses the picture like an error, and
// a progressive picture may not ask for an unreasonable number of scans.
std::optional<DecodedImage> decodeJpeg(std::string_view bytes, std::string_view where) {
    tjhandle jpeg = tjInitDecompress();
    if (!jpeg) {
        Log::warning(cat("image from ", where, ": the JPEG decoder could not start"));
        return std::nullopt;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    std::optional<DecodedImage> result;
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(jpeg, data, size, &w, &h, &subsampling, &colourspace) != 0) {
        Log::warning(cat("image from ", where, " is not a JPEG picture we can read (", tjGetErrorStr2(jpeg), ")"));
    } else if (sizeAllowed(w, h, where)) {
        DecodedImage image;
        image.width = w;
        image.height = h;
        image.rgba.resize(static_cast<std::size_t>(w) * h * 4);
        if (tjDecompress2(jpeg, data, size, image.rgba.data(), w, 0, h, TJPF_RGBA,
                          TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0)
            Log::warning(cat("image from ", where, " could not be decoded (", tjGetErrorStr2(jpeg), ")"));
        else
            result = std::move(image);
    }
    tjDestroy(jpeg);
    return result;
}

} // namespace

std::optional<DecodedImage> decodeImage(std::string_view bytes, std::string_view where) {
    // Profile pictures come as PNG or JPEG; nothing else downloaded reaches a decoder.
    if (bytes.starts_with(kPngSignature)) return decodePng(bytes, where);
    if (bytes.starts_with(kJpegSignature)) return decodeJpeg(bytes, where);
    Log::warning(cat("image from ", where, " is not a PNG or JPEG picture"));
    return std::nullopt;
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
