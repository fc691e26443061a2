// A downloaded picture (a player's profile picture from the social login, a ranking row's head):
// the bytes the HTTP worker decodes, and the PNG the picture cache writes of what it decoded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/net/image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto image = platform::decodeImage(bytes, "fuzz");
    if (!image) return 0;
    if (image->width <= 0 || image->height <= 0 ||
        image->rgba.size() != std::size_t(image->width) * std::size_t(image->height) * 4)
        std::abort();
    // What is kept must decode to the very same pixels.
    auto png = platform::encodePng(*image);
    if (!png) std::abort();
    auto again = platform::decodeImage(std::string_view(reinterpret_cast<const char*>(png->data()), png->size()), "fuzz");
    if (!again || again->width != image->width || again->height != image->height || again->rgba != image->rgba)
        std::abort();
    return 0;
}
