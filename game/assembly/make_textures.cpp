// Draws the decal textures the templates name: each is a small tile in its tint colour (the
// first seven characters of its name) with a pattern of lighter and darker flecks, so the road
// and the stones read as surfaces rather than flat colour. Run at build time; nothing binary is
// kept in the repository.
//
//     make_textures OUTPUT_DIR STAMP_FILE
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

namespace {

struct Decal {
    const char* path; // resource path without extension
    int pattern;      // 0 flecks, 1 stripes, 2 cobbles
};

// Keep in step with STONE_DECALS and ROAD_DECALS of make_templates.py.
constexpr Decal kDecals[] = {
    {"Textures/Decals/#8A8D91_granite", 0},  {"Textures/Decals/#7A6A58_sandstone", 1},
    {"Textures/Decals/#5E6B73_slate", 1},    {"Textures/Decals/#9C9488_limestone", 0},
    {"Textures/Road/#C9B48A_dirt", 0},       {"Textures/Road/#8F9A7A_moss", 0},
    {"Textures/Road/#B7A58C_gravel", 0},     {"Textures/Road/#A89F95_cobble", 2},
};

constexpr int kSize = 32;

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

std::uint8_t clampByte(int v) { return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

std::vector<std::uint8_t> draw(const std::string& tint, int pattern) {
    const int r = hex(tint[1]) * 16 + hex(tint[2]);
    const int g = hex(tint[3]) * 16 + hex(tint[4]);
    const int b = hex(tint[5]) * 16 + hex(tint[6]);
    std::vector<std::uint8_t> px(std::size_t(kSize * kSize * 4));
    std::uint32_t seed = 2463534242u;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            int shade = int(seed % 25) - 12;
            if (pattern == 1 && (y % 8) < 2) shade -= 18;
            if (pattern == 2 && ((x % 16) == 0 || (y % 16) == 0)) shade -= 30;
            std::uint8_t* p = &px[std::size_t((y * kSize + x) * 4)];
            p[0] = clampByte(r + shade);
            p[1] = clampByte(g + shade);
            p[2] = clampByte(b + shade);
            p[3] = 255;
        }
    return px;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_textures OUTPUT_DIR STAMP_FILE\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    for (const Decal& d : kDecals) {
        const std::filesystem::path file = out / (std::string(d.path) + ".png");
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        const std::string name = file.stem().string();
        const auto px = draw(name.substr(0, 7), d.pattern);
        if (!stbi_write_png(file.string().c_str(), kSize, kSize, 4, px.data(), kSize * 4)) {
            std::fprintf(stderr, "make_textures: cannot write %s\n", file.string().c_str());
            return 1;
        }
    }
    std::ofstream(argv[2]) << "textures drawn\n";
    return 0;
}
