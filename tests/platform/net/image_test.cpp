// Downloaded pictures: which bytes reach the decoder, and what comes out.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/image.hpp"

namespace {

using Writer = int (*)(stbi_write_func*, void*, int, int, int, const void*, int);

std::string written(bool jpeg, int w, int h) {
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = std::uint8_t(i * 37);
    std::string out;
    auto append = [](void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); };
    if (jpeg) stbi_write_jpg_to_func(append, &out, w, h, 4, rgba.data(), 90);
    else stbi_write_png_to_func(append, &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

// A PNG signature and header chunk claiming a size, with no pixel data after it.
std::string pngHeaderClaiming(std::uint32_t w, std::uint32_t h) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    auto be32 = [&](std::uint32_t v) {
        for (int shift : {24, 16, 8, 0}) png.push_back(char((v >> shift) & 0xff));
    };
    be32(13);
    png += "IHDR";
    be32(w);
    be32(h);
    png += std::string("\x08\x06\x00\x00\x00", 5);
    be32(0); // the checksum is not what the size check looks at
    return png;
}

// A JPEG with its quantization tables taken out: the decoder would read whatever its memory held.
std::string jpegWithoutQuantizationTables() {
    std::string jpeg = written(true, 8, 4);
    for (auto at = jpeg.find("\xff\xdb"); at != std::string::npos; at = jpeg.find("\xff\xdb"))
        jpeg.erase(at, 2 + (std::uint8_t(jpeg[at + 2]) << 8 | std::uint8_t(jpeg[at + 3])));
    return jpeg;
}

} // namespace

TEST(DecodeImage, OnlyProfilePictureFormatsOfASaneSizeAreDecoded) {
    struct Case {
        const char* what;
        std::string bytes;
        int width; // 0: refused
    };
    const Case cases[] = {
        {"a PNG", written(false, 5, 3), 5},
        {"a JPEG", written(true, 8, 4), 8},
        {"a JPEG without its quantization tables", jpegWithoutQuantizationTables(), 0},
        // The rest of a picture whose download broke off: shown half grey it would be cached.
        {"a JPEG cut short", written(true, 64, 64).substr(0, written(true, 64, 64).size() / 2), 0},
        {"a PNG with a damaged chunk", [] {
             std::string png = written(false, 16, 16);
             png[png.size() - 20] ^= 0x55;
             return png;
         }(), 0},
        {"a PNG of 2048 x 2048", written(false, 2048, 2048), 2048},
        {"a PNG claiming 2049 x 2048", pngHeaderClaiming(2049, 2048), 0},
        {"a PNG claiming 65535 x 65535", pngHeaderClaiming(65535, 65535), 0},
        // A 4x3 16-bit PNM with its samples cut short: the system's decoder read past them.
        {"a cut 16-bit PNM", std::string("P6\n4 3\n655\n") + std::string(40, '\x5a'), 0},
        {"a TGA", std::string("\0\0\2\0\0\0\0\0\0\0\0\0\4\0\3\0\x18\x20", 18) + std::string(36, '\x7f'), 0},
        {"a BMP", std::string("BM") + std::string(60, '\0'), 0},
        {"a GIF", std::string("GIF89a\2\0\2\0\x80\0\0", 13) + std::string(20, '\0'), 0},
        {"a web page", "<html>nope</html>", 0},
        {"nothing", "", 0},
    };
    for (const auto& c : cases) {
        auto image = platform::decodeImage(c.bytes, "test");
        if (c.width == 0) {
            EXPECT_FALSE(image) << c.what;
            continue;
        }
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(image->width, c.width) << c.what;
        EXPECT_EQ(image->rgba.size(), std::size_t(image->width) * image->height * 4) << c.what;
    }
}
