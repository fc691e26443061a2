/*
 * Holds the measuring and output side of the drawing code: colours from text, shapes as signed
 * distances, text as a grid of distances, and the canvas turned into bytes and a PNG. A shape is
 * called with a point and answers below zero inside, above zero outside, and 1e9 when it has
 * nothing to draw. Font::load has to succeed before Font::text can give letters. The canvas keeps
 * its colours multiplied by alpha, so at() and rgba8() divide by alpha on the way out, and
 * writePng saves what rgba8() returns.
 */
#include "tools/art/canvas.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>

namespace art {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One UTF-8 sequence from `s` at `i`; malformed bytes read as '?'.
char32_t nextCodepoint(std::string_view s, std::size_t& i) {
    // At least this one byte is consumed on each call, even a malformed one, so the loop in
    // Font::text always ends. The caller must make sure that i is inside the text.
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0) return U'?';
    // The mask keeps the payload bits of the lead byte: five for one extra byte, four for two,
    // three for three. C3 A9 gives 3, then 3 * 64 + 41 = 233.
    char32_t cp = b & (0x3F >> extra);
    while (extra-- > 0) {
        if (i >= s.size()) return U'?';
        const auto c = static_cast<unsigned char>(s[i++]);
        if ((c & 0xC0) != 0x80) return U'?';
        cp = (cp << 6) | (c & 0x3F);
    }
    return cp;
}

} // namespace

// Takes "#RRGGBB" or "#RRGGBBAA" and writes to out only when every digit is good. "#FF8000" gives
// 1, 128/255 and 0, with alpha staying at 1.
bool parseHex(std::string_view text, Col& out) {
    if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 9)) return false;
    float v[4] = {0.f, 0.f, 0.f, 1.f};
    for (std::size_t k = 0; k < (text.size() - 1) / 2; ++k) {
        const int hi = hexDigit(text[1 + 2 * k]), lo = hexDigit(text[2 + 2 * k]);
        if (hi < 0 || lo < 0) return false;
        v[k] = float(hi * 16 + lo) / 255.f;
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

// Text that does not parse gives white; the alpha argument multiplies the text's own alpha rather
// than replacing it.
Col hex(std::string_view text, float alpha) {
    Col c{1.f, 1.f, 1.f, 1.f};
    parseHex(text, c);
    c.a *= alpha;
    return c;
}

// The stops have to be in rising order of t; values beyond the ends take the end colours. With
// stops at 0, 0.55 and 1, t = 0.775 lies halfway between the last two. Two stops at the same t
// make a hard step.
Col sampleStops(const std::vector<Stop>& stops, float t) {
    if (stops.empty()) return {};
    if (t <= stops.front().t) return stops.front().c;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].t) {
            const float span = stops[i].t - stops[i - 1].t;
            return mix(stops[i - 1].c, stops[i].c, span > 0.f ? (t - stops[i - 1].t) / span : 1.f);
        }
    }
    return stops.back().c;
}

// Keeps the smallest squared distance to an edge and takes one root at the end. The sign flips at
// each edge that crosses the point's horizontal line on one side, so an odd count means inside and
// the winding direction does not matter. In a square from 0 to 10, the point (5, 2) gives -2.
float Polygon::operator()(V2 p) const {
    const std::size_t n = v.size();
    if (n < 3) return 1e9f;
    float d = dot(p - v[0], p - v[0]);
    float s = 1.f;
    for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        const V2 e = v[j] - v[i];
        const V2 w = p - v[i];
        const float ee = dot(e, e);
        // Two equal corners in a row make an edge of no length; the distance to the corner is used
        // then, which avoids dividing by zero.
        const V2 b = ee > 0.f ? w - e * clamp01(dot(w, e) / ee) : w;
        d = std::min(d, dot(b, b));
        // One test includes its end and the other does not, so a corner exactly at the point's
        // height is not counted twice.
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// The nearest segment decides, so joins and ends come out round and overlaps are no thicker. A
// single point gives a disc.
float Stroke::operator()(V2 p) const {
    if (v.empty()) return 1e9f;
    if (v.size() == 1) return length(p - v[0]) - radius;
    float d = 1e9f;
    for (std::size_t i = 1; i < v.size(); ++i) d = std::min(d, segmentDistance(p, v[i - 1], v[i]));
    return d - radius;
}

Polygon regularStar(V2 c, int points, float outer, float inner, float rotation) {
    Polygon poly;
    for (int i = 0; i < points * 2; ++i) {
        // Corners alternate between tip and notch, half a tip's spacing apart: five points make
        // ten corners, 36 degrees apart.
        const float a = rotation + kPi * float(i) / float(points);
        const float r = (i % 2 == 0) ? outer : inner;
        poly.v.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
    }
    return poly;
}

Polygon regularPolygon(V2 c, int sides, float r, float rotation) {
    Polygon poly;
    for (int i = 0; i < sides; ++i) {
        const float a = rotation + 2.f * kPi * float(i) / float(sides);
        poly.v.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
    }
    return poly;
}

// Returns steps + 1 points with both ends included; steps has to be at least 1 because t is
// divided by it.
std::vector<V2> quadCurve(V2 a, V2 control, V2 b, int steps) {
    std::vector<V2> out;
    for (int i = 0; i <= steps; ++i) {
        const float t = float(i) / float(steps);
        out.push_back(lerp(lerp(a, control, t), lerp(control, b, t), t));
    }
    return out;
}

// --- glyphs ----------------------------------------------------------------------------------

float TextShape::operator()(V2 p) const {
    if (grid_.empty()) return 1e9f;
    // Grid values belong to pixel centres, hence the half pixel.
    const float gx = p.x - origin_.x - 0.5f, gy = p.y - origin_.y - 0.5f;
    // Beyond the grid the distance is simply the pad, however far away the point is. Growing a
    // text shape by the pad or more would therefore take in everything around it.
    if (gx < 0.f || gy < 0.f || gx > float(w_ - 1) || gy > float(h_ - 1)) return pad_;
    const int x0 = int(gx), y0 = int(gy);
    const int x1 = std::min(x0 + 1, w_ - 1), y1 = std::min(y0 + 1, h_ - 1);
    const float fx = gx - float(x0), fy = gy - float(y0);
    auto g = [&](int x, int y) { return grid_[std::size_t(y) * std::size_t(w_) + std::size_t(x)]; };
    const float top = g(x0, y0) + (g(x1, y0) - g(x0, y0)) * fx;
    const float bottom = g(x0, y1) + (g(x1, y1) - g(x0, y1)) * fx;
    return top + (bottom - top) * fy;
}

bool Font::load(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    info_.assign(sizeof(stbtt_fontinfo), 0);
    auto* info = reinterpret_cast<stbtt_fontinfo*>(info_.data());
    // stb keeps a pointer into data_, so these bytes must stay in place for as long as info_ is
    // used.
    if (data_.empty() || !stbtt_InitFont(info, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0))) {
        data_.clear();
        return false;
    }
    return true;
}

TextShape Font::text(std::string_view utf8, float size, V2 centre, float pad) const {
    TextShape shape;
    shape.pad_ = pad;
    if (!loaded()) return shape;
    const auto* info = reinterpret_cast<const stbtt_fontinfo*>(info_.data());
    int hx0 = 0, hy0 = 0, hx1 = 0, hy1 = 0;
    // The scale makes a capital H exactly `size` pixels high; the 1 guards the division when the
    // font has no H.
    stbtt_GetCodepointBox(info, 'H', &hx0, &hy0, &hx1, &hy1);
    const float scale = size / float(std::max(1, hy1 - hy0));

    struct Glyph {
        std::vector<float> dist;
        int w, h, x, y; // bitmap size and top-left, relative to the line's origin
    };
    std::vector<Glyph> glyphs;
    float pen = 0.f;
    char32_t previous = 0;
    const int ipad = int(std::ceil(pad));
    // Maps the bytes so that 128 is the outline and 0 is `pad` pixels outside; pad must be above
    // zero. With a pad of 14, a byte of 64 reads back as 7 pixels outside.
    const float onEdge = 128.f, perPixel = 128.f / pad;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = nextCodepoint(utf8, i);
        if (previous) pen += scale * float(stbtt_GetCodepointKernAdvance(info, int(previous), int(cp)));
        int advance = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(info, int(cp), &advance, &lsb);
        int w = 0, h = 0, xoff = 0, yoff = 0;
        unsigned char* sdf = stbtt_GetCodepointSDF(info, scale, int(cp), ipad, static_cast<unsigned char>(onEdge),
                                                   perPixel, &w, &h, &xoff, &yoff);
        // A space has no outline and gives no bitmap, but the pen still moves on below. Only the
        // bitmap's place is rounded, never the pen, so rounding errors do not add up along the
        // line.
        if (sdf) {
            Glyph g{std::vector<float>(std::size_t(w) * std::size_t(h)), w, h, int(std::lround(pen)) + xoff, yoff};
            for (std::size_t k = 0; k < g.dist.size(); ++k) g.dist[k] = (onEdge - float(sdf[k])) / perPixel;
            stbtt_FreeSDF(sdf, nullptr);
            glyphs.push_back(std::move(g));
        }
        pen += scale * float(advance);
        previous = cp;
    }
    if (glyphs.empty()) return shape;
    int minX = glyphs[0].x, minY = glyphs[0].y, maxX = minX + glyphs[0].w, maxY = minY + glyphs[0].h;
    for (const auto& g : glyphs) {
        minX = std::min(minX, g.x);
        minY = std::min(minY, g.y);
        maxX = std::max(maxX, g.x + g.w);
        maxY = std::max(maxY, g.y + g.h);
    }
    shape.w_ = maxX - minX;
    shape.h_ = maxY - minY;
    shape.grid_.assign(std::size_t(shape.w_) * std::size_t(shape.h_), pad);
    for (const auto& g : glyphs)
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                float& cell =
                    shape.grid_[std::size_t(g.y - minY + y) * std::size_t(shape.w_) + std::size_t(g.x - minX + x)];
                // The padded bitmaps of neighbouring letters overlap; the smaller distance wins,
                // which joins the shapes instead of letting one letter's margin cut into the next.
                cell = std::min(cell, g.dist[std::size_t(y) * std::size_t(g.w) + std::size_t(x)]);
            }
    // The ink lies `pad` inside the grid on every side.
    shape.origin_ = {centre.x - float(shape.w_) * 0.5f, centre.y - float(shape.h_) * 0.5f};
    return shape;
}

// --- canvas ----------------------------------------------------------------------------------

Col Canvas::at(int x, int y) const {
    Col c = px_[std::size_t(y) * std::size_t(w_) + std::size_t(x)];
    if (c.a > 0.f) {
        c.r /= c.a;
        c.g /= c.a;
        c.b /= c.a;
    }
    return c;
}

std::vector<std::uint8_t> Canvas::rgba8() const {
    const std::size_t n = px_.size();
    std::vector<std::uint8_t> out(n * 4);
    // 0 clear, 1 painted (or coloured by the spread), 2 waiting in the next ring of the spread.
    std::vector<char> state(n, 0);
    auto byte = [](float v) { return std::uint8_t(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    for (std::size_t i = 0; i < n; ++i) {
        const Col c = px_[i];
        const float inv = c.a > 0.f ? 1.f / c.a : 0.f;
        out[i * 4 + 0] = byte(c.r * inv);
        out[i * 4 + 1] = byte(c.g * inv);
        out[i * 4 + 2] = byte(c.b * inv);
        out[i * 4 + 3] = byte(c.a);
        // The rounded byte decides, not the stored alpha: 0.001 rounds to 0, so that pixel counts
        // as clear and is recoloured by the spread.
        state[i] = out[i * 4 + 3] > 0;
    }
    // Spread edge colours a few pixels into the clear area, one ring at a time, so filtering at
    // the edges never pulls in black.
    auto neighbours = [&](std::size_t i, auto visit) {
        const int x = int(i % std::size_t(w_)), y = int(i / std::size_t(w_));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if ((dx || dy) && nx >= 0 && ny >= 0 && nx < w_ && ny < h_)
                    visit(std::size_t(ny) * std::size_t(w_) + std::size_t(nx));
            }
    };
    std::vector<std::size_t> ring, next;
    for (std::size_t i = 0; i < n; ++i) {
        if (state[i] != 1) continue;
        neighbours(i, [&](std::size_t j) {
            if (state[j] == 0) {
                // Marking the pixel as waiting keeps it from being listed again by its other
                // painted neighbours.
                state[j] = 2;
                ring.push_back(j);
            }
        });
    }
    std::vector<std::uint8_t> colour;
    for (int pass = 0; pass < 6 && !ring.empty(); ++pass) {
        colour.assign(ring.size() * 3, 0);
        for (std::size_t k = 0; k < ring.size(); ++k) {
            int sum[3] = {0, 0, 0}, count = 0;
            neighbours(ring[k], [&](std::size_t j) {
                // Pixels of the same ring are still marked 2 and are left out, and the averages
                // wait in a side buffer, so the result does not depend on the scan order.
                if (state[j] != 1) return;
                for (int c = 0; c < 3; ++c) sum[c] += out[j * 4 + std::size_t(c)];
                ++count;
            });
            for (int c = 0; c < 3; ++c) colour[k * 3 + std::size_t(c)] = std::uint8_t(count ? sum[c] / count : 0);
        }
        next.clear();
        for (std::size_t k = 0; k < ring.size(); ++k) {
            const std::size_t i = ring[k];
            // Only the colour is written; alpha stays 0, so the picture looks the same when drawn
            // unfiltered.
            for (int c = 0; c < 3; ++c) out[i * 4 + std::size_t(c)] = colour[k * 3 + std::size_t(c)];
            state[i] = 1;
        }
        for (std::size_t i : ring)
            neighbours(i, [&](std::size_t j) {
                if (state[j] == 0) {
                    state[j] = 2;
                    next.push_back(j);
                }
            });
        ring.swap(next);
    }
    return out;
}

bool writePng(const std::string& file, const Canvas& canvas) {
    std::error_code ec;
    // The error code is not read: if the folder is missing after this, the write fails and returns
    // false.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    const auto px = canvas.rgba8();
    return stbi_write_png(file.c_str(), canvas.width(), canvas.height(), 4, px.data(), canvas.width() * 4) != 0;
}

} // namespace art
