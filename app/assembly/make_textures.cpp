// Draws the textures the templates name, at build time (nothing binary is kept in the
// repository). Every name begins with a tint colour written "#RRGGBB":
//   - stone decals are light, neutral patterns: the level build sets the stone's colour to the
//     tint in the name, and the pattern multiplies it;
//   - the other textures carry their colours themselves and are drawn on white materials (the
//     road, the bamboo, which the level build greys, the fruit skins, the glows).
// Patterns tile: noise wraps at the edges, so chunks of road and repeats on a stone show no seams.
//
//     make_textures OUTPUT_DIR STAMP_FILE
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

namespace {

struct Rgba {
    float r, g, b, a = 1.f;
};

Rgba mix(const Rgba& x, const Rgba& y, float t) {
    t = std::clamp(t, 0.f, 1.f);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
Rgba scale(const Rgba& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}
// "#RRGGBB" at the start of a name.
Rgba tintOf(const std::string& name) {
    auto byte = [&](int i) { return float(hexDigit(name[std::size_t(i)]) * 16 + hexDigit(name[std::size_t(i) + 1])) / 255.f; };
    return {byte(1), byte(3), byte(5), 1.f};
}

// --- noise that wraps at the texture's edges -------------------------------------------------------

float hash(int x, int y, int seed) {
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xffffffu) / float(0x1000000);
}

// Value noise on a grid of `cellsX` × `cellsY` cells across the texture, wrapping.
float noise(float u, float v, int cellsX, int cellsY, int seed) {
    const float x = u * float(cellsX), y = v * float(cellsY);
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    auto at = [&](int i, int j) {
        return hash(((i % cellsX) + cellsX) % cellsX, ((j % cellsY) + cellsY) % cellsY, seed);
    };
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

float fbm(float u, float v, int cellsX, int cellsY, int seed, int octaves = 4) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * noise(u, v, cellsX << o, cellsY << o, seed + o * 31);
        norm += amp;
        amp *= 0.5f;
    }
    return sum / norm;
}

// Distance to the nearest of a wrapping grid of jittered points, and which cell it is: cobbles,
// pebbles, seeds.
struct Cell {
    float distance;
    float id;
};
Cell cells(float u, float v, int cellsX, int cellsY, int seed) {
    const float x = u * float(cellsX), y = v * float(cellsY);
    const int cx = int(std::floor(x)), cy = int(std::floor(y));
    Cell best{1e9f, 0};
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            const int gx = cx + i, gy = cy + j;
            const int wx = ((gx % cellsX) + cellsX) % cellsX, wy = ((gy % cellsY) + cellsY) % cellsY;
            const float px = float(gx) + 0.15f + 0.7f * hash(wx, wy, seed);
            const float py = float(gy) + 0.15f + 0.7f * hash(wx, wy, seed + 7);
            const float d = std::hypot(x - px, y - py);
            if (d < best.distance) best = {d, hash(wx, wy, seed + 13)};
        }
    return best;
}

// --- the textures ---------------------------------------------------------------------------------

using Painter = std::function<Rgba(float u, float v, const Rgba& tint)>;

struct TextureSpec {
    const char* path; // resource path without extension
    int width, height;
    Painter paint;
};

// Stone decals: near white, so that times the tint they read as that stone.
Rgba granite(float u, float v, const Rgba&) {
    const float n = fbm(u, v, 4, 4, 11);
    const Cell grain = cells(u, v, 14, 14, 12);
    const float fleck = hash(int(u * 64), int(v * 64), 5);
    float k = 0.68f + 0.4f * n;
    if (grain.id > 0.8f && grain.distance < 0.3f) k -= 0.22f;
    if (fleck > 0.92f) k -= 0.3f;
    else if (fleck < 0.07f) k += 0.2f;
    return {k, k, k};
}
Rgba sandstone(float u, float v, const Rgba&) {
    const float warp = fbm(u, v, 3, 3, 21) * 0.25f;
    const float strata = 0.5f + 0.5f * std::sin((v + warp) * 2 * 3.14159f * 5);
    const float k = 0.78f + 0.18f * strata + 0.1f * fbm(u, v, 8, 8, 22);
    return {k, k * 0.97f, k * 0.92f};
}
Rgba slate(float u, float v, const Rgba&) {
    const float layers = fbm(u * 0.5f, v, 2, 8, 31);
    const float crack = std::fabs(fbm(u, v, 4, 4, 32) - 0.5f);
    float k = 0.75f + 0.3f * layers;
    if (crack < 0.02f) k -= 0.3f;
    return {k, k, k};
}
Rgba limestone(float u, float v, const Rgba&) {
    const Cell c = cells(u, v, 6, 6, 41);
    float k = 0.88f + 0.1f * fbm(u, v, 6, 6, 42);
    if (c.distance < 0.18f + 0.1f * c.id) k -= 0.22f;
    return {k, k, k};
}

// The road: u runs across it (0 and 1 are its edges), v along a chunk and wraps into the next.
Rgba roadSurface(float u, float v, const Rgba& tint, int seed, float pebbleDensity) {
    Rgba c = scale(tint, 0.88f + 0.2f * fbm(u, v, 6, 4, seed));
    const Cell p = cells(u, v, 18, 12, seed + 3);
    if (p.id < pebbleDensity * 0.5f && p.distance < 0.2f) c = mix(c, scale(tint, 1.12f), 0.7f);
    else if (p.id > 0.92f && p.distance < 0.16f) c = scale(c, 0.82f);
    // Wheel ruts a third of the way in from each side, and darker, grassier edges.
    const float rut = std::min(std::fabs(u - 0.3f), std::fabs(u - 0.7f));
    if (rut < 0.05f) c = scale(c, 0.9f + 0.1f * rut / 0.05f);
    const float edge = std::min(u, 1 - u);
    if (edge < 0.07f) c = mix(c, {0.42f, 0.62f, 0.25f}, (0.07f - edge) / 0.07f * (0.6f + 0.4f * noise(u, v, 2, 16, seed + 9)));
    return c;
}
// Grass over `w` × `h` world units: the verges (12 × 4, u across, both sides share it) and the
// meadow behind the start line (40 × 26), with blades and flowers the same size on both.
Rgba grass(float u, float v, const Rgba& tint, float w, float h, int seed) {
    const int cx = std::max(1, int(w / 2)), cy = std::max(1, int(h / 2));
    Rgba c = scale(tint, 0.86f + 0.24f * fbm(u, v, cx, cy, seed));
    const float blade = hash(int(u * w * 16), int(v * h * 24), seed + 1);
    if (blade > 0.85f) c = scale(c, 1.12f);
    else if (blade < 0.12f) c = scale(c, 0.86f);
    const Cell f = cells(u, v, int(w * 2), int(h * 2), seed + 2);
    if (f.id > 0.94f && f.distance < 0.12f) c = f.id > 0.97f ? Rgba{1.f, 0.95f, 0.55f} : Rgba{1.f, 1.f, 1.f};
    return c;
}

// The far ground: meadow with the road down the middle (6 of its 80 units), under the haze.
Rgba horizon(float u, float v, const Rgba& tint) {
    const float x = (u - 0.5f) * 80.f;
    const Rgba road = scale(Rgba{0.79f, 0.71f, 0.54f}, 0.92f + 0.12f * fbm(u, v, 16, 8, 131));
    const Rgba meadow = scale(tint, 0.88f + 0.2f * fbm(u, v, 16, 8, 132));
    return mix(road, meadow, std::clamp((std::fabs(x) - 2.8f) / 0.6f, 0.f, 1.f));
}

Rgba cobbles(float u, float v, const Rgba& tint) {
    const Cell c = cells(u, v, 16, 11, 61);
    Rgba stone = scale(tint, 0.92f + 0.12f * c.id + 0.08f * fbm(u, v, 12, 8, 62));
    const float joint = std::clamp((c.distance - 0.42f) / 0.08f, 0.f, 1.f);
    Rgba col = mix(stone, scale(tint, 0.72f), joint);
    const float edge = std::min(u, 1 - u);
    if (edge < 0.04f) col = scale(tint, 0.72f);
    return col;
}

// Bamboo and sugarcane: u around the stem, v up it; nodes every fifth of the way.
Rgba stem(float u, float v, const Rgba& tint, int nodes) {
    const float t = v * float(nodes);
    const float f = t - std::floor(t);
    Rgba c = scale(tint, 0.92f + 0.12f * noise(u, v, 8, 2, 71) + 0.1f * std::sin(u * 2 * 3.14159f * 3));
    if (f < 0.05f) c = scale(tint, 1.3f);               // the ring's light edge
    else if (f < 0.1f) c = scale(tint, 0.7f);           // and its shadow
    else c = scale(c, 1.0f - 0.12f * (f - 0.1f));       // darker towards the next ring
    return c;
}

Rgba watermelon(float u, float v, const Rgba& tint) {
    // Dark rind with pale, ragged stripes from pole to pole.
    const float ragged = 0.012f * std::sin(v * 2 * 3.14159f * 7 + u * 11.f) + 0.02f * (fbm(u, v, 12, 6, 81) - 0.5f);
    const float s = 0.5f + 0.5f * std::cos((u + ragged) * 2 * 3.14159f * 10);
    const Rgba dark = scale(tint, 0.85f + 0.1f * fbm(u, v, 16, 8, 82)), pale = {0.55f, 0.8f, 0.35f};
    return mix(dark, pale, std::clamp((s - 0.62f) / 0.12f, 0.f, 1.f));
}

Rgba pineapple(float u, float v, const Rgba& tint) {
    // Diamond scales: two sets of diagonal lines.
    const float a = u * 10 + v * 7, b = u * 10 - v * 7;
    const float da = std::fabs(a - std::round(a)), db = std::fabs(b - std::round(b));
    const float line = std::min(da, db);
    Rgba c = scale(tint, 0.95f + 0.15f * fbm(u, v, 10, 7, 91));
    if (line < 0.08f) c = mix(c, {0.45f, 0.3f, 0.08f}, 1 - line / 0.08f);
    // A green-brown point in the middle of each scale.
    if (line > 0.4f) c = mix(c, {0.55f, 0.45f, 0.1f}, 0.6f);
    return c;
}

Rgba strawberry(float u, float v, const Rgba& tint) {
    const Cell s = cells(u, v, 12, 8, 101);
    Rgba c = scale(tint, 0.95f + 0.1f * fbm(u, v, 6, 4, 102));
    if (s.distance < 0.12f) c = {1.f, 0.9f, 0.45f};
    else if (s.distance < 0.2f) c = scale(c, 0.8f);
    return c;
}

Rgba orangePeel(float u, float v, const Rgba& tint) {
    const float pores = hash(int(u * 96), int(v * 48), 111);
    Rgba c = scale(tint, 0.97f + 0.08f * fbm(u, v, 8, 4, 112));
    if (pores > 0.9f) c = scale(c, 0.9f);
    return c;
}

// A jagged bolt down the middle, a thinner branch off it, a white-hot core in a ring of the tint
// and a soft glow around, on nothing (alpha 0). It has to read against a bright sky.
Rgba bolt(float u, float v, const Rgba& tint) {
    auto zigzag = [](const float* pts, int count, float v) {
        const int n = count - 1;
        const float t = std::clamp(v, 0.f, 0.999f) * float(n);
        const int i = int(t);
        return pts[i] + (pts[i + 1] - pts[i]) * (t - float(i));
    };
    static const float main[] = {0.5f, 0.34f, 0.62f, 0.4f, 0.66f, 0.42f, 0.56f};
    static const float branch[] = {0.4f, 0.22f, 0.3f, 0.14f};
    float d = std::fabs(u - zigzag(main, 7, v));
    // The branch leaves the main bolt a third of the way down and fades out.
    if (v > 0.35f && v < 0.65f) d = std::min(d, std::fabs(u - zigzag(branch, 4, (0.65f - v) / 0.3f)) * 1.6f);
    const float core = std::clamp(1.f - (d - 0.03f) / 0.02f, 0.f, 1.f);
    const float ring = std::clamp(1.f - (d - 0.07f) / 0.03f, 0.f, 1.f);
    const float glow = std::exp(-d * d / 0.02f) * 0.45f;
    const float ends = std::clamp(std::min(v, 1 - v) / 0.06f, 0.f, 1.f);
    Rgba c = mix(tint, {1, 1, 1}, core);
    c.a = std::clamp(std::max(ring * 0.95f, glow), 0.f, 1.f) * ends;
    return c;
}

Rgba checker(float u, float v, const Rgba& tint) {
    const int cx = int(u * 24), cy = int(v * 2);
    return (cx + cy) % 2 ? Rgba{0.12f, 0.12f, 0.14f} : tint;
}

// A coin's face as the cylinder's caps map it (a disc in the middle of the texture): rim, field, star.
Rgba coinFace(float u, float v, const Rgba& tint) {
    const float x = u - 0.5f, y = v - 0.5f;
    const float r = std::hypot(x, y) * 2;
    Rgba c = scale(tint, 1.08f);
    if (r > 0.82f) c = scale(tint, 0.82f);
    else if (r > 0.74f) c = scale(tint, 1.25f);
    const float a = std::atan2(y, x);
    const float star = 0.42f * (0.6f + 0.4f * std::cos(5 * a));
    if (r < star) c = scale(tint, 1.3f);
    return c;
}

std::vector<TextureSpec> specs() {
    return {
        // Keep the names in step with make_templates.py.
        {"Textures/Decals/#8A8D91_granite", 64, 64, granite},
        {"Textures/Decals/#7A6A58_sandstone", 64, 64, sandstone},
        {"Textures/Decals/#5E6B73_slate", 64, 64, slate},
        {"Textures/Decals/#9C9488_limestone", 64, 64, limestone},
        {"Textures/Road/#C9B48A_dirt", 192, 128, [](float u, float v, const Rgba& t) { return roadSurface(u, v, t, 51, 0.35f); }},
        {"Textures/Road/#8F9A7A_moss", 192, 128, [](float u, float v, const Rgba& t) { return roadSurface(u, v, t, 52, 0.15f); }},
        {"Textures/Road/#B7A58C_gravel", 192, 128, [](float u, float v, const Rgba& t) { return roadSurface(u, v, t, 53, 0.8f); }},
        {"Textures/Road/#A89F95_cobble", 192, 128, cobbles},
        {"Textures/Periphery/#6CC04A_grass", 192, 64, [](float u, float v, const Rgba& t) { return grass(u, v, t, 12, 4, 121); }},
        {"Textures/Periphery/#6CC04A_meadow", 512, 320, [](float u, float v, const Rgba& t) { return grass(u, v, t, 40, 26, 141); }},
        {"Textures/Periphery/#6CC04A_horizon", 256, 32, horizon},
        {"Textures/Periphery/#6FA83E_bamboo", 16, 128, [](float u, float v, const Rgba& t) { return stem(u, v, t, 5); }},
        {"Textures/Fruit/#9CC24A_sugarcane", 16, 64, [](float u, float v, const Rgba& t) { return stem(u, v, t, 4); }},
        {"Textures/Fruit/#2E8B3A_watermelon", 128, 32, watermelon},
        {"Textures/Fruit/#E0A21E_pineapple", 64, 64, pineapple},
        {"Textures/Fruit/#E3243B_strawberry", 64, 32, strawberry},
        {"Textures/Fruit/#F5901E_orange", 64, 32, orangePeel},
        {"Textures/Effects/#3AA8FF_bolt", 48, 128, bolt},
        {"Textures/Effects/#FFFFFF_checker", 96, 8, checker},
        {"Textures/Effects/#FFC928_coin", 64, 64, coinFace},
    };
}

std::uint8_t toByte(float v) { return std::uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_textures OUTPUT_DIR STAMP_FILE\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    for (const TextureSpec& t : specs()) {
        const std::filesystem::path file = out / (std::string(t.path) + ".png");
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        const Rgba tint = tintOf(file.stem().string());
        std::vector<std::uint8_t> px(std::size_t(t.width * t.height * 4));
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x) {
                // The file's first row is the texture's top (v = 1).
                const float u = (float(x) + 0.5f) / float(t.width);
                const float v = 1.f - (float(y) + 0.5f) / float(t.height);
                const Rgba c = t.paint(u, v, tint);
                std::uint8_t* p = &px[std::size_t((y * t.width + x) * 4)];
                p[0] = toByte(c.r);
                p[1] = toByte(c.g);
                p[2] = toByte(c.b);
                p[3] = toByte(c.a);
            }
        if (!stbi_write_png(file.string().c_str(), t.width, t.height, 4, px.data(), t.width * 4)) {
            std::fprintf(stderr, "make_textures: cannot write %s\n", file.string().c_str());
            return 1;
        }
    }
    std::ofstream(argv[2]) << "textures drawn\n";
    return 0;
}
