#pragma once
// A small vector painter for the build-time art: shapes are signed distance functions (negative
// inside, in pixels), painted with coverage taken from the distance, so every edge is anti-aliased
// and every shape can also cast a soft shadow or carry an outline by offsetting its distance.
// Colours are composited premultiplied in float and written out as straight-alpha PNG.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace art {

// --- vectors ---------------------------------------------------------------------------------

struct V2 {
    float x = 0.f, y = 0.f;
};
inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator-(V2 a) { return {-a.x, -a.y}; }
inline V2 operator*(V2 a, float k) { return {a.x * k, a.y * k}; }
inline V2 operator*(float k, V2 a) { return {a.x * k, a.y * k}; }
inline V2 operator/(V2 a, float k) { return {a.x / k, a.y / k}; }
inline float dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
inline float cross(V2 a, V2 b) { return a.x * b.y - a.y * b.x; }
inline float length(V2 a) { return std::sqrt(dot(a, a)); }
inline V2 normalize(V2 a) {
    const float l = length(a);
    return l > 0.f ? a / l : V2{0.f, 0.f};
}
inline V2 rotate(V2 a, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    return {a.x * c - a.y * s, a.x * s + a.y * c};
}
inline V2 lerp(V2 a, V2 b, float t) { return a + (b - a) * t; }

constexpr float kPi = 3.14159265358979f;

inline float clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }
inline float smoothstep(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.f - 2.f * t);
}

// --- colours ---------------------------------------------------------------------------------

// Straight (not premultiplied) RGBA, 0..1.
struct Col {
    float r = 0.f, g = 0.f, b = 0.f, a = 1.f;
};
// "#RRGGBB" or "#RRGGBBAA"; white when the text is not a colour.
Col hex(std::string_view text, float alpha = 1.f);
bool parseHex(std::string_view text, Col& out);
inline Col withAlpha(Col c, float a) { return {c.r, c.g, c.b, a}; }
inline Col mix(Col a, Col b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// k > 0 moves toward white, k < 0 toward black; alpha kept.
inline Col shade(Col c, float k) {
    const Col target = k > 0 ? Col{1.f, 1.f, 1.f, c.a} : Col{0.f, 0.f, 0.f, c.a};
    return mix(c, target, std::fabs(k));
}

// --- paints: colour as a function of the pixel position ---------------------------------------

struct Stop {
    float t;
    Col c;
};
Col sampleStops(const std::vector<Stop>& stops, float t);

struct Solid {
    Col c;
    Col operator()(V2) const { return c; }
};
// Along the line from a to b (t 0 at a, 1 at b).
struct Linear {
    V2 a, b;
    std::vector<Stop> stops;
    Col operator()(V2 p) const {
        const V2 d = b - a;
        return sampleStops(stops, dot(p - a, d) / dot(d, d));
    }
};
// Around a centre (t 0 at the centre, 1 at radius r); the ellipse squash lets it follow a body.
struct Radial {
    V2 c;
    float r;
    std::vector<Stop> stops;
    float squash = 1.f; // y distances multiplied by this
    Col operator()(V2 p) const {
        const V2 d{p.x - c.x, (p.y - c.y) * squash};
        return sampleStops(stops, length(d) / r);
    }
};
inline Linear vertical(float top, float bottom, Col a, Col b) {
    return {{0.f, top}, {0.f, bottom}, {{0.f, a}, {1.f, b}}};
}
inline Linear vertical(float top, float bottom, std::vector<Stop> stops) {
    return {{0.f, top}, {0.f, bottom}, std::move(stops)};
}

// --- shapes: signed distance, pixels, negative inside ------------------------------------------

inline auto circle(V2 c, float r) {
    return [=](V2 p) { return length(p - c) - r; };
}
// Centre, half extents, corner radius.
inline auto roundRect(V2 c, V2 half, float r) {
    return [=](V2 p) {
        const V2 q{std::fabs(p.x - c.x) - half.x + r, std::fabs(p.y - c.y) - half.y + r};
        const V2 o{std::max(q.x, 0.f), std::max(q.y, 0.f)};
        return length(o) + std::min(std::max(q.x, q.y), 0.f) - r;
    };
}
// A box from its left, top, right and bottom edges.
inline auto roundBox(float l, float t, float r, float b, float radius) {
    return roundRect({(l + r) * 0.5f, (t + b) * 0.5f}, {(r - l) * 0.5f, (b - t) * 0.5f}, radius);
}
inline float segmentDistance(V2 p, V2 a, V2 b) {
    const V2 pa = p - a, ba = b - a;
    const float h = clamp01(dot(pa, ba) / dot(ba, ba));
    return length(pa - ba * h);
}
inline auto capsule(V2 a, V2 b, float r) {
    return [=](V2 p) { return segmentDistance(p, a, b) - r; };
}
// Close enough to a true distance for edges and soft shadows.
inline auto ellipse(V2 c, V2 radii) {
    return [=](V2 p) {
        const V2 q{(p.x - c.x) / radii.x, (p.y - c.y) / radii.y};
        const float k = length(q);
        if (k == 0.f) return -std::min(radii.x, radii.y);
        const V2 g{q.x / radii.x, q.y / radii.y};
        return (k - 1.f) * k / length(g);
    };
}
inline auto ring(V2 c, float r, float halfWidth) {
    return [=](V2 p) { return std::fabs(length(p - c) - r) - halfWidth; };
}

// A closed polygon, exact distance.
struct Polygon {
    std::vector<V2> v;
    float operator()(V2 p) const;
};
// A polyline with round ends and round joins (a stroke).
struct Stroke {
    std::vector<V2> v;
    float radius;
    float operator()(V2 p) const;
};
Polygon regularStar(V2 c, int points, float outer, float inner, float rotation = -kPi / 2);
Polygon regularPolygon(V2 c, int sides, float r, float rotation = -kPi / 2);
// Quadratic curve sampled into a polyline.
std::vector<V2> quadCurve(V2 a, V2 control, V2 b, int steps);

template <class A, class B>
auto unite(A a, B b) {
    return [=](V2 p) { return std::min(a(p), b(p)); };
}
template <class A, class B, class C>
auto unite(A a, B b, C c) {
    return [=](V2 p) { return std::min(std::min(a(p), b(p)), c(p)); };
}
template <class A, class B>
auto intersect(A a, B b) {
    return [=](V2 p) { return std::max(a(p), b(p)); };
}
template <class A, class B>
auto subtract(A a, B b) {
    return [=](V2 p) { return std::max(a(p), -b(p)); };
}
// Union that rounds the crease between the two shapes over about k pixels.
template <class A, class B>
auto blend(A a, B b, float k) {
    return [=](V2 p) {
        const float da = a(p), db = b(p);
        const float h = clamp01(0.5f + 0.5f * (db - da) / k);
        return db + (da - db) * h - k * h * (1.f - h);
    };
}
// Grown (positive) or shrunk (negative) by d pixels.
template <class A>
auto grow(A a, float d) {
    return [=](V2 p) { return a(p) - d; };
}
template <class A>
auto moved(A a, V2 by) {
    return [=](V2 p) { return a(p - by); };
}
template <class A>
auto turned(A a, V2 centre, float radians) {
    return [=](V2 p) { return a(centre + rotate(p - centre, -radians)); };
}
// Repeated `count` times around a centre (the shape drawn for angle 0, pointing along +x).
template <class A>
auto around(A a, V2 centre, int count, float phase = 0.f) {
    const float step = 2.f * kPi / float(count);
    return [=](V2 p) {
        const V2 d = p - centre;
        float ang = std::atan2(d.y, d.x) - phase;
        ang = ang - step * std::floor(ang / step + 0.5f);
        const float r = length(d);
        return a(centre + V2{std::cos(ang) * r, std::sin(ang) * r});
    };
}

// --- glyphs ----------------------------------------------------------------------------------

// A line of text as a distance field, drawn with the same fills as any shape.
class TextShape {
public:
    float operator()(V2 p) const;

private:
    friend class Font;
    int w_ = 0, h_ = 0;
    V2 origin_;               // canvas position of grid (0, 0)
    float pad_ = 8.f;         // distance beyond which nothing is known
    std::vector<float> grid_; // distance in pixels
};

class Font {
public:
    bool load(const std::string& file);
    bool loaded() const { return !data_.empty(); }
    // `size` is the cap height in pixels; the ink of the text is centred on `centre`.
    TextShape text(std::string_view utf8, float size, V2 centre, float pad = 12.f) const;

private:
    std::vector<unsigned char> data_;
    std::vector<unsigned char> info_; // stbtt_fontinfo, kept opaque here
};

// --- the canvas ------------------------------------------------------------------------------

struct Border {
    int left = 0, bottom = 0, right = 0, top = 0;
    bool any() const { return left || bottom || right || top; }
};

class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h), px_(std::size_t(w) * std::size_t(h), Col{0.f, 0.f, 0.f, 0.f}) {}
    int width() const { return w_; }
    int height() const { return h_; }
    V2 size() const { return {float(w_), float(h_)}; }
    V2 centre() const { return {w_ * 0.5f, h_ * 0.5f}; }

    // Paints the inside of `shape`; `soft` widens the edge (1 is a crisp anti-aliased edge).
    template <class S, class P>
    void fill(const S& shape, const P& paint, float soft = 1.f, float opacity = 1.f) {
        tiles(shape, 0.5f * soft, -0.5f * soft, [&](int x, int y, V2 p, float d, bool inside) {
            const float cover = inside ? opacity : clamp01(0.5f - d / soft) * opacity;
            if (cover > 0.f) over(x, y, paint(p), cover);
        });
    }
    // A blurred copy of the shape's coverage, offset; for drop shadows and glows.
    template <class S>
    void shadow(const S& shape, V2 offset, float blur, Col c) {
        const auto shifted = [&](V2 p) { return shape(p - offset); };
        tiles(shifted, blur, -blur, [&](int x, int y, V2, float d, bool inside) {
            over(x, y, c, inside ? 1.f : 1.f - smoothstep(-blur, blur, d));
        });
    }
    // Only a ring just inside the edge of the shape, fading inward: a rim light or inner shade.
    template <class S, class P>
    void innerEdge(const S& shape, float width, const P& paint) {
        tiles(
            shape, 0.5f, -1e9f,
            [&](int x, int y, V2 p, float d, bool) {
                if (d < -width) return;
                const float cover = clamp01(0.5f - d) * smoothstep(-width, 0.f, d);
                if (cover > 0.f) over(x, y, paint(p), cover);
            },
            -width);
    }

    Col at(int x, int y) const; // straight alpha
    // Straight-alpha 8-bit RGBA; fully transparent pixels take the colour of their nearest
    // painted neighbour, so filtering at the edges never pulls in black.
    std::vector<std::uint8_t> rgba8() const;

private:
    // Walks the canvas in tiles, skipping those the shape's distance says lie wholly outside
    // (distance above `outside`, or below `deeper`) and marking those wholly inside (below `inside`). Distances here
    // may stretch up to twice the true one (stripes, flames), hence the doubled tile radius.
    template <class S, class F>
    void tiles(const S& shape, float outside, float inside, F each, float deeper = -1e9f) {
        constexpr int kTile = 8;
        const float reach = 2.f * 0.7072f * float(kTile);
        for (int ty = 0; ty < h_; ty += kTile)
            for (int tx = 0; tx < w_; tx += kTile) {
                const int x1 = std::min(tx + kTile, w_), y1 = std::min(ty + kTile, h_);
                const float dc = shape(V2{(tx + x1) * 0.5f, (ty + y1) * 0.5f});
                if (dc - reach >= outside || dc + reach < deeper) continue;
                const bool whole = dc + reach < inside;
                for (int y = ty; y < y1; ++y)
                    for (int x = tx; x < x1; ++x) {
                        const V2 p{x + 0.5f, y + 0.5f};
                        const float d = whole ? -1e9f : shape(p);
                        if (!whole && d >= outside) continue;
                        each(x, y, p, d, whole || d < inside);
                    }
            }
    }

    void over(int x, int y, Col c, float cover) {
        const float a = c.a * cover;
        if (a <= 0.f) return;
        Col& d = px_[std::size_t(y) * std::size_t(w_) + std::size_t(x)];
        const float k = 1.f - a;
        d.r = c.r * a + d.r * k;
        d.g = c.g * a + d.g * k;
        d.b = c.b * a + d.b * k;
        d.a = a + d.a * k;
    }

    int w_, h_;
    std::vector<Col> px_; // premultiplied
};

bool writePng(const std::string& file, const Canvas& canvas);

} // namespace art
