/*
 * Turns the UI's draw list into triangles and draws them with one shader, merging neighbouring
 * items that share a texture and a clip. draw() saves the GL state it changes, has build() fill
 * vertices_, indices_ and batches_, builds again if the atlas changed meanwhile, then uploads,
 * submits and restores. While building, drawImage() and drawText() call use() first: it picks the
 * batch and the texture mapping that the quad-emitting helpers rely on. Sprites are read from
 * their files when first drawn, into the shared atlas or a texture of their own. Textures given up
 * wait in retired_ until the batches that may name them are drawn. A GL context must be current
 * for construction, drawing and destruction.
 */
#include "platform/ui/gl/ui_painter.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <stb/stb_image.h>

#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/input_field.hpp"
#include "platform/ui/rect_transform.hpp"

namespace platform::gl {
namespace {

// Positions come in framebuffer pixels with y upwards, so no matrix is needed: at x = 600 on a
// screen 800 wide, 600 / 800 * 2 - 1 gives 0.5 in clip space.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The same product serves all drawing: glyphs and plain shapes sample white texels whose alpha is
// coverage, so the vertex colour shows through, while sprites are tinted by it. Colour is not
// premultiplied, which the blend function in draw() expects.
const char* kFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUv) * vColor;
}
)";

// Red goes into the lowest byte, so on a little-endian machine the bytes lie in memory as r, g, b,
// a, the order vertex attribute 2 reads. Clamping comes first because a channel above 1 would
// spill into the next one's bits; 0.5 becomes 128.
std::uint32_t pack(const Color& c) {
    const auto b = [](float v) { return std::uint32_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return b(c.r) | b(c.g) << 8 | b(c.b) << 16 | b(c.a) << 24;
}

// For a unit quaternion x, y and z near zero mean w is 1 or -1, and both stand for no rotation, so
// w need not be looked at.
bool identity(const Quat& q) { return std::fabs(q.x) < 1e-6f && std::fabs(q.y) < 1e-6f && std::fabs(q.z) < 1e-6f; }

// fmod keeps the sign of its argument, hence the second step: -90 stays -90 and then becomes 270.
float wrapDegrees(float a) {
    a = std::fmod(a, 360.f);
    return a < 0 ? a + 360.f : a;
}

// Where a ray from `c` (inside or on the unit square) leaves the square.
Vec2 boundary(Vec2 c, float degrees) {
    // Finds the smallest distance at which the ray meets a side it is heading for; a direction
    // nearly parallel to a pair of sides skips them, which avoids dividing by zero. From (0.5,
    // 0.5) at 0 degrees only the right side counts: t is 0.5 and the result (1, 0.5).
    const float r = glm::radians(degrees);
    const Vec2 d(std::cos(r), std::sin(r));
    float t = 1e9f;
    if (d.x > 1e-6f) t = std::min(t, (1.f - c.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, -c.x / d.x);
    if (d.y > 1e-6f) t = std::min(t, (1.f - c.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, -c.y / d.y);
    // A centre on an edge with the ray pointing outwards can give a slightly negative distance by
    // rounding; the clamp then returns the centre itself.
    return c + d * std::max(t, 0.f);
}

// The part of the unit square swept from `c`, from `start` through `sweep` degrees (negative:
// clockwise), as a fan around `c`.
void radialFan(Vec2 c, float start, float sweep, std::vector<Vec2>& fan) {
    // The order is centre, first edge point, the corners passed, last edge point. From (0.5, 0.5)
    // with start 270 and sweep -180 that is (0.5, 0), (0, 0), (0, 1), (0.5, 1) after the centre:
    // the left half. The corners are needed because a straight line between the two edge points
    // would cut them off.
    fan.clear();
    fan.push_back(c);
    fan.push_back(boundary(c, start));
    const float span = std::fabs(sweep);
    std::pair<float, Vec2> corners[4];
    int n = 0;
    for (Vec2 k : {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)}) {
        const Vec2 v = k - c;
        // The centre may itself be a corner, as in a 90 degree fill, and then has no direction to
        // measure.
        if (glm::length(v) < 1e-6f) continue;
        const float a = glm::degrees(std::atan2(v.y, v.x));
        // Degrees travelled from the start in the sweep's own direction, so one comparison and one
        // sort order serve both directions.
        const float s = sweep >= 0 ? wrapDegrees(a - start) : wrapDegrees(start - a);
        // Corners at either end of the sweep are left out, as boundary() already yields those
        // points and a second copy would make an empty triangle.
        if (s > 1e-3f && s < span - 1e-3f) corners[n++] = {s, k};
    }
    for (int i = 1; i < n; ++i) // at most four: in sweep order
        for (int j = i; j > 0 && corners[j].first < corners[j - 1].first; --j) std::swap(corners[j], corners[j - 1]);
    for (int i = 0; i < n; ++i) fan.push_back(corners[i].second);
    fan.push_back(boundary(c, start + sweep));
}

// The usual luma weights, green counting most. drawText() uses the result to give outlines and
// shadows to bright text alone.
float luminance(const Color& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

} // namespace

UiPainter::UiPainter(FontFiles fonts) : UiPainter(std::move(fonts), Options{}) {}

// layouter_ keeps references to fonts_ and atlas_, so both must be constructed before it and
// outlive it. The GL bindings changed here are put back, so a painter can be created in the middle
// of other rendering.
UiPainter::UiPainter(FontFiles fonts, Options options)
    : options_(options), fonts_(std::move(fonts)), atlas_(options.atlasSize, options.atlasMaxSize),
      layouter_(fonts_, atlas_, options.textCache) {
    program_ = Program("ui", kVertex, kFragment);
    if (!program_) return;
    uScreen_ = program_.uniform("uScreen");
    uTexture_ = program_.uniform("uTexture");
    GLint oldVao = 0, oldBuffer = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &oldVao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &oldBuffer);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The element buffer binding is recorded in the bound vertex array, so vao_ has to be bound
    // already; draw() then gets the index buffer by binding vao_ alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    // GL_TRUE scales the bytes 0 to 255 to 0 to 1 in the shader, undoing pack().
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, rgba)));
    glBindVertexArray(GLuint(oldVao));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(oldBuffer));
    GLint oldTexture = 0, oldProgram = 0, oldAlignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &oldTexture);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &oldAlignment);
    GLint oldRowLength = 0;
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &oldRowLength);
    // Creates the atlas texture now and uploads the white block and disc. The call changes the
    // texture binding and the unpack settings, which is why they are read beforehand.
    const GLuint atlasTexture = atlas_.texture();
    glBindTexture(GL_TEXTURE_2D, GLuint(oldTexture));
    glPixelStorei(GL_UNPACK_ALIGNMENT, oldAlignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, oldRowLength);
    glGetIntegerv(GL_CURRENT_PROGRAM, &oldProgram);
    // glUniform1i acts on the program in use. The sampler's unit is kept with the program, so it
    // is set once here and draw() only has to bind its textures to unit 0.
    program_.use();
    glUniform1i(uTexture_, 0);
    glUseProgram(GLuint(oldProgram));
    // draw() does nothing unless this is true, so a failed shader or GL object leads to no drawing
    // rather than to calls on missing objects.
    ok_ = vao_ && vbo_ && ibo_ && atlasTexture;
}

UiPainter::~UiPainter() {
    // releaseTexture() only queues the names; the deleteRetired() that follows does the deleting,
    // so the two go together.
    for (auto& refs : texRefs_)
        for (auto& [key, ref] : refs) releaseTexture(ref);
    deleteRetired();
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

Vec2 UiPainter::whiteUv() const {
    const UiAtlas::Slot& w = atlas_.white();
    const float s = float(atlas_.size());
    // Two texels into the 4 by 4 block is its centre: with the block at (1, 1) in an atlas of 1024
    // the coordinate is 3 / 1024. It depends on the atlas size, so a value taken before the atlas
    // grew must not be reused.
    return Vec2(float(w.x) + 2.f, float(w.y) + 2.f) / s;
}

void UiPainter::use(GLuint texture, UvMap map) {
    // The mapping is applied as vertices are written and is not part of a batch, so sprites from
    // different atlas slots can share one draw call.
    uv_ = map;
    // Only the last batch can be extended, since items must be drawn in list order. clip_ has to
    // be set before this call, and this call has to come before anything is emitted, because the
    // emitters add to batches_.back(). A batch may stay empty; draw() skips those.
    if (batches_.empty() || batches_.back().texture != texture || !(batches_.back().clip == clip_))
        batches_.push_back({texture, GLint(indices_.size()), 0, clip_});
}

// Measures at the pixel size the text is drawn at, so the caret lands between the very glyphs on
// screen, and gives the result back in the text's canvas units.
class UiPainter::Measure : public TextMeasure {
public:
    explicit Measure(UiPainter& p) : painter_(&p) {}
    void caretStops(const Text& text, std::string_view utf8, std::vector<float>& stops) const override {
        const RectTransform* rt = text.object().getComponent<RectTransform>();
        const float scale = (rt ? rt->scaleFactor() : 1.f) * painter_->pixelRatio_;
        // Without fonts, or with a scale that cannot be divided by below, the stops come from
        // fixed advances instead.
        if (!painter_->fonts_.ok() || scale <= 0.f) {
            FixedAdvanceMeasure().caretStops(text, utf8, stops);
            return;
        }
        // The rounding matches drawText(). Size 14 at scale 1.5 is measured at 21 pixels, and a
        // stop at 42 pixels is returned as 28 canvas units.
        const int px = std::max(1, int(std::lround(float(text.fontSize()) * scale)));
        painter_->layouter_.caretStops(utf8, px, text.bold(), stops);
        for (float& x : stops) x /= scale;
    }

private:
    // A plain pointer: whoever holds the shared measure must stop using it before the painter is
    // destroyed.
    UiPainter* painter_;
};

std::shared_ptr<const TextMeasure> UiPainter::textMeasure() {
    if (!measure_) measure_ = std::make_shared<Measure>(*this);
    return measure_;
}

const Canvas* UiPainter::rootCanvas(const Object& o) {
    // Up to the first object already known; then down again, noting each one's root canvas (the
    // topmost canvas above it).
    path_.clear();
    const Canvas* root = nullptr;
    const Object* p = &o;
    for (; p; p = p->parent()) {
        // roots_ is emptied at the start of each build, so raw object pointers do not outlive a
        // frame's hierarchy. A stored null is a valid answer too: no canvas at or above that
        // object.
        if (auto it = roots_.find(p); it != roots_.end()) {
            root = it->second;
            break;
        }
        path_.push_back(p);
    }
    // path_ runs from the object upwards, so walking it backwards starts at the top. Once a canvas
    // is found the ones nested below it are not asked, which is what makes the result the topmost.
    for (auto it = path_.rbegin(); it != path_.rend(); ++it) {
        if (!root) root = (*it)->getComponent<Canvas>();
        roots_.emplace(*it, root);
    }
    return root;
}

// Each loaded sprite holds a copy of its border from when its entry was made, so new borders take
// effect by dropping the entries; the sprites are read again when next drawn. Textures are deleted
// at once, so this must not run between building a frame and submitting it.
void UiPainter::spriteBorders(SpriteBorders borders) {
    borders_ = std::move(borders);
    for (auto& refs : texRefs_) {
        for (auto& [key, ref] : refs) releaseTexture(ref);
        refs.clear();
    }
    deleteRetired();
}

void UiPainter::deleteRetired() {
    if (!retired_.empty()) glDeleteTextures(GLsizei(retired_.size()), retired_.data());
    retired_.clear();
}

namespace {
// Sprites this big or smaller share the atlas; bigger ones (full-screen backdrops) would crowd it.
bool atlasSized(int w, int h) { return w > 0 && h > 0 && w <= 1024 && h <= 1024 && w * h <= 512 * 512; }

// Drawn at a little over half its size still counts as half: rounding of canvas scales.
constexpr float kShrinkSlack = 1.02f;

// Half the size each way (odd sizes round up, repeating the last row or column): each pixel the
// mean of four, colour weighted by alpha so that clear pixels lend no colour to the edges.
void halve(const std::uint8_t* src, int w, int h, std::vector<std::uint8_t>& out, int& ow, int& oh) {
    // A width of 5 becomes 3: the columns pair up as 0 and 1, 2 and 3, then 4 with itself, since
    // the second index is held at the last column. Rows do the same.
    ow = (w + 1) / 2, oh = (h + 1) / 2;
    out.resize(std::size_t(ow) * std::size_t(oh) * 4);
    for (int y = 0; y < oh; ++y) {
        const std::uint8_t* r0 = src + std::size_t(2 * y) * w * 4;
        const std::uint8_t* r1 = src + std::size_t(std::min(2 * y + 1, h - 1)) * w * 4;
        std::uint8_t* o = out.data() + std::size_t(y) * ow * 4;
        for (int x = 0; x < ow; ++x, o += 4) {
            const int x0 = 2 * x * 4, x1 = std::min(2 * x + 1, w - 1) * 4;
            const std::uint8_t* p[4] = {r0 + x0, r0 + x1, r1 + x0, r1 + x1};
            // The sum of the four alphas is the divisor for the colours. One opaque red pixel with
            // three clear ones keeps full red, 255, and gets alpha 64; a plain mean would have
            // darkened the red to a quarter.
            const unsigned a = unsigned(p[0][3]) + p[1][3] + p[2][3] + p[3][3];
            for (int c = 0; c < 3; ++c) {
                if (a == 0) {
                    // Four clear pixels have no weight to divide by, so their colours are averaged
                    // evenly.
                    o[c] = std::uint8_t((unsigned(p[0][c]) + p[1][c] + p[2][c] + p[3][c] + 2) / 4);
                } else {
                    const unsigned sum = unsigned(p[0][c]) * p[0][3] + unsigned(p[1][c]) * p[1][3] +
                                         unsigned(p[2][c]) * p[2][3] + unsigned(p[3][c]) * p[3][3];
                    // Adding half the divisor rounds to nearest. The sum is at most 4 * 255 * 255,
                    // well within 32 bits.
                    o[c] = std::uint8_t((sum + a / 2) / a);
                }
            }
            o[3] = std::uint8_t((a + 2) / 4);
        }
    }
}

// How many times a picture of w×h drawn at `shown` screen pixels a texel can be halved without
// losing detail, at most `most` times and never below 4 pixels a side.
int shrinkLevel(float shown, int w, int h, int most) {
    int level = 0;
    // 2 << level is the factor by which one more halving would enlarge each kept pixel on screen,
    // and it may not pass one screen pixel by more than the slack. With shown at 0.25, 256 by 256
    // and most at 3, the tests see 0.5, then 1.0, then 2.0, so the level is 2.
    while (level < most && shown * float(2 << level) <= kShrinkSlack && (w >> (level + 1)) >= 4 && (h >> (level + 1)) >= 4)
        ++level;
    return level;
}

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}
// The zero point of now_. A steady clock does not jump when the system time is set, so idle times
// stay meaningful.
const auto kPainterEpoch = std::chrono::steady_clock::now();
} // namespace

bool UiPainter::placeSprite(const std::vector<std::uint8_t>& rgba, int w, int h, TexRef& ref) {
    // Sprites take at most half the atlas at its first size: glyphs always find room without the
    // atlas being emptied over and over (each time the sprites are read again), and sprites alone
    // never make it grow (a bigger atlas is all resident memory; a sprite past the budget costs
    // only its own pixels, and a draw call).
    if (spriteResets_ != atlas_.resets()) spriteResets_ = atlas_.resets(), spriteTexels_ = 0;
    // With a first size of 1024 the budget is 524288 texels. A 256 by 256 sprite costs 258 * 258 =
    // 66564 with its ring of repeated edge pixels, so seven of them fit and an eighth gets its own
    // texture.
    const std::size_t budget = std::size_t(options_.atlasSize) * std::size_t(options_.atlasSize) / 2;
    const std::size_t texels = std::size_t(w + 2) * std::size_t(h + 2);
    // place() is tested last because it takes room in the atlas, and may grow it, as soon as it is
    // called. A false result is not an error: loadSprite() goes on to make a separate texture.
    if (!atlasSized(w, h) || spriteTexels_ + texels > budget || !atlas_.place(rgba.data(), w, h, ref.slot)) return false;
    spriteTexels_ += texels;
    ref.inAtlas = true;
    // Records which filling of the atlas the slot belongs to. After a reset the numbers differ,
    // and spriteTexture() treats the sprite as not loaded.
    ref.placed = atlas_.resets();
    return true;
}

void UiPainter::releaseTexture(TexRef& ref) {
    // This frame's batches may name it still: it goes once they are drawn.
    if (ref.id) retired_.push_back(ref.id);
    // Clearing the name keeps the same texture from being queued twice, so calling this again on
    // the entry does nothing. A slot in the atlas is not given back here; it lasts until the atlas
    // is reset.
    ref.id = 0;
    ref.bytes = 0;
}

// Reads and decodes the whole file, in the middle of building a frame. It ends in one of three
// ways: a slot in the atlas, a texture of the sprite's own, or the unreadable mark.
void UiPainter::loadSprite(const std::string& file, Wrap wrap, float shown, TexRef& ref) {
    releaseTexture(ref);
    ref.inAtlas = false;
    int w = 0, h = 0, n = 0;
    stbi_uc* px = stbi_load(file.c_str(), &w, &h, &n, 4);
    if (!px) {
        Log::error(cat("UI sprite ", file, " cannot be read (", stbi_failure_reason(), "); drawn as a plain rectangle"));
        // The mark stays as long as the entry does, so a bad file is tried and logged once, not
        // every frame.
        ref.unreadable = true;
        return;
    }
    // These stay the size of the file even when a halved copy is kept: shrinkLevel() counts
    // halvings from it, and sliced() divides borders, given in file pixels, by it.
    ref.width = w, ref.height = h;
    // The level can only fall during the entry's life. A sprite drawn both small and large
    // therefore settles at the finer copy instead of being read again for each in turn.
    ref.level = std::min(ref.level, shrinkLevel(shown, w, h, std::max(options_.spriteShrinkLevels, 0)));
    std::vector<std::uint8_t> pixels, half;
    int kw = w, kh = h;
    if (ref.level == 0) {
        pixels.assign(px, px + std::size_t(w) * std::size_t(h) * 4);
    } else {
        halve(px, w, h, pixels, kw, kh);
        // halve() cannot write over its own source, so two buffers take turns: the result goes to
        // half and is swapped into pixels for the next round.
        for (int l = 1; l < ref.level; ++l) {
            int hw = 0, hh = 0;
            halve(pixels.data(), kw, kh, half, hw, hh);
            pixels.swap(half);
            kw = hw, kh = hh;
        }
    }
    stbi_image_free(px);
    // Still drawn at under half the size kept (it can be halved no further): mipmaps keep it from
    // shimmering, and those the atlas cannot give.
    const bool mipmaps = shown * float(1 << ref.level) < 0.5f / kShrinkSlack;
    // Repeating applies to a whole texture, so a tiled sprite cannot live in the atlas. The mipmap
    // case arises at the level cap: shown 0.1 with at most two halvings gives 0.1 * 4 = 0.4, below
    // 0.5 / 1.02.
    if (wrap == Wrap::Clamp && !mipmaps && placeSprite(pixels, kw, kh, ref)) return;
    GLint alignment = 4, rowLength = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    ref.id = uploadTexture(pixels.data(), kw, kh, wrap, mipmaps).id;
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    // A mipmap chain adds about a third: 256 by 256 counts as 262144 bytes without and 349525 with
    // one.
    ref.bytes = std::size_t(kw) * std::size_t(kh) * 4 * (mipmaps ? 4 : 3) / 3;
}

const UiPainter::TexRef* UiPainter::spriteTexture(const Sprite* sprite, Wrap wrap, bool sliced, Shown shown) {
    // Null makes drawImage() fall back to a plain rectangle, which is also how an image without a
    // sprite is drawn.
    if (!sprite || !sprite->texture || sprite->texture->file.empty()) return nullptr;
    const Texture* key = sprite->texture.get();
    // A picture used both tiled and stretched has two entries, as the wrap mode belongs to the
    // texture.
    auto& refs = texRefs_[wrap == Wrap::Repeat ? 1 : 0];
    auto it = refs.find(key);
    // The key is an address, and a new Texture may be created where a dead one was. The weak
    // reference tells them apart; without this check the new one would show the old picture.
    if (it != refs.end() && it->second.texture.expired()) {
        releaseTexture(it->second);
        refs.erase(it);
        it = refs.end();
    }
    if (it == refs.end()) {
        TexRef ref;
        ref.texture = sprite->texture;
        ref.border = borderForFile(borders_, key->file);
        // A first guess that may be zero; loadSprite() replaces it with the size found in the
        // file.
        ref.width = key->width, ref.height = key->height;
        // Starts at the coarsest level allowed, because loadSprite() takes the smaller of this and
        // what the first drawing needs.
        ref.level = std::max(options_.spriteShrinkLevels, 0);
        it = refs.emplace(key, ref).first;
    }
    TexRef& ref = it->second;
    if (ref.unreadable) return nullptr;
    ref.lastDrawn = now_;
    // What this image needs; a sprite kept coarser than that is read again, finer.
    const float need = sliced && !ref.border.empty() ? shown.border : shown.whole;
    // A slot counts only if it was placed since the last atlas reset; otherwise its texels may
    // already belong to something else.
    const bool loaded = ref.id || (ref.inAtlas && ref.placed == atlas_.resets());
    // A sprite kept at level 2 and now drawn at full size needs level 0, so it is read again.
    // Needing less detail than is kept never causes a reload.
    const bool finer = ref.level > 0 && ref.width > 0 &&
                       shrinkLevel(need, ref.width, ref.height, options_.spriteShrinkLevels) < ref.level;
    if (!loaded || finer) loadSprite(key->file, wrap, need, ref);
    return ref.inAtlas || ref.id ? &ref : nullptr;
}

void UiPainter::forgetIdleSprites() {
    // Sweeps run at half the idle limit but at least once a second when frames are drawn: a limit
    // of 10 seconds sweeps every second, a limit of 1 every half second.
    if (now_ - lastSweep_ < std::min(1.0, options_.spriteIdleSeconds / 2)) return;
    lastSweep_ = now_;
    for (auto& refs : texRefs_)
        for (auto it = refs.begin(); it != refs.end();) {
            TexRef& ref = it->second;
            // Atlas sprites cost nothing of their own; they go when the atlas is next emptied.
            if (ref.texture.expired() || (ref.id && now_ - ref.lastDrawn > options_.spriteIdleSeconds)) {
                // The texture must be queued before the entry goes, since the entry holds its only
                // recorded name.
                releaseTexture(ref);
                it = refs.erase(it);
            } else {
                ++it;
            }
        }
}

void UiPainter::quad(const Frame& f, float u0, float v0, float u1, float v1, Vec2 t0, Vec2 t1, std::uint32_t rgba) {
    // The corners run anticlockwise from the bottom left, u and v being fractions of the frame, so
    // a rotated frame needs no special case.
    const Vec2 a = f.at(u0, v0), b = f.at(u1, v0), c = f.at(u1, v1), d = f.at(u0, v1);
    t0 = uv_.offset + t0 * uv_.scale;
    t1 = uv_.offset + t1 * uv_.scale;
    // t0 is the texture coordinate of (u0, v1) (the top left), t1 of (u1, v0).
    const Vertex va{a.x, a.y, t0.x, t1.y, rgba}, vb{b.x, b.y, t1.x, t1.y, rgba},
        vc{c.x, c.y, t1.x, t0.y, rgba}, vd{d.x, d.y, t0.x, t0.y, rgba};
    // Indices count from the start of the whole frame's vertices. With eight already there the
    // triangles are 8, 9, 10 and 8, 10, 11. The batch they are counted in is the one use() chose
    // last.
    const std::uint32_t first = std::uint32_t(vertices_.size());
    vertices_.insert(vertices_.end(), {va, vb, vc, vd});
    indices_.insert(indices_.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    batches_.back().count += 6;
}

void UiPainter::roundedRect(const Frame& f, float u0, float v0, float u1, float v1, float radiusPx, std::uint32_t rgba) {
    // Lengths of the frame's axes, so the radius is in screen pixels even when the frame is
    // rotated or scaled.
    const float w = glm::length(f.ex) * (u1 - u0), h = glm::length(f.ey) * (v1 - v0);
    // At most half the shorter side: a bar of 200 by 20 asking for 16 gets 10 and ends in half
    // circles.
    const float r = std::min(radiusPx, 0.5f * std::min(w, h));
    if (r < 0.75f) {
        const Vec2 t = whiteUv();
        quad(f, u0, v0, u1, v1, t, t, rgba);
        return;
    }
    // Nine patches: the disc's quarters in the corners, its middle row and column stretched
    // along the edges and its centre in the middle.
    const float ru = r / glm::length(f.ex), rv = r / glm::length(f.ey);
    // For that bar, 10 of 200 pixels makes the columns 0, 0.05, 0.95 and 1, so the corners keep
    // their shape while the middle takes up the rest.
    const float us[4] = {u0, u0 + ru, u1 - ru, u1}, vs[4] = {v0, v0 + rv, v1 - rv, v1};
    const UiAtlas::Slot& disc = atlas_.disc();
    const float s = float(atlas_.size()), R = float(UiAtlas::kDiscRadius);
    // The two middle entries are equal on purpose: the middle patches sample the line through the
    // disc's centre and stretch it. A disc at x = 8 gives texels 8, 40, 40 and 72.
    const float tu[4] = {float(disc.x) / s, (float(disc.x) + R) / s, (float(disc.x) + R) / s, (float(disc.x) + 2 * R) / s};
    // Texture rows run downwards, the patches' v upwards.
    const float tv[4] = {(float(disc.y) + 2 * R) / s, (float(disc.y) + R) / s, (float(disc.y) + R) / s, float(disc.y) / s};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // A radius of exactly half a side leaves no middle strip, and its empty quads are
            // skipped.
            if (us[i + 1] - us[i] <= 1e-6f || vs[j + 1] - vs[j] <= 1e-6f) continue;
            quad(f, us[i], vs[j], us[i + 1], vs[j + 1], Vec2(tu[i], tv[j + 1]), Vec2(tu[i + 1], tv[j]), rgba);
        }
}

void UiPainter::sliced(const Frame& f, Vec2 layoutSize, float unitScale, const TexRef& tex, std::uint32_t rgba) {
    // Border pixels are canvas units (pictures are drawn for the reference canvas); borders wider
    // than the rectangle shrink together, as a small button still shows whole corners.
    const SpriteBorder& b = tex.border;
    // Fractions of the rectangle. A border of 20 at unit scale 1.5 in a layout 300 wide takes 0.1.
    // layoutSize leaves out the objects' own scales, so those enlarge borders and rectangle alike.
    // Both its sides must be above zero, which build() checks.
    float l = b.left * unitScale / layoutSize.x, r = b.right * unitScale / layoutSize.x;
    float bo = b.bottom * unitScale / layoutSize.y, t = b.top * unitScale / layoutSize.y;
    // Fractions of 0.8 and 0.4 become 0.667 and 0.333: they keep their ratio, add up to 1 and
    // leave no middle column.
    if (l + r > 1.f) {
        const float k = 1.f / (l + r);
        l *= k, r *= k;
    }
    if (bo + t > 1.f) {
        const float k = 1.f / (bo + t);
        bo *= k, t *= k;
    }
    const float tw = float(std::max(tex.width, 1)), th = float(std::max(tex.height, 1));
    const float us[4] = {0, l, 1 - r, 1}, vs[4] = {0, bo, 1 - t, 1};
    // Where the same cuts lie in the picture: a border of 20 in a file 100 wide cuts at 0.2 and
    // 0.8. Being fractions, they hold for a halved copy too.
    const float tu[4] = {0, b.left / tw, 1 - b.right / tw, 1};
    // Texture rows run downwards, the patches' v upwards.
    const float tv[4] = {1, 1 - b.bottom / th, b.top / th, 0};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (us[i + 1] - us[i] <= 1e-6f || vs[j + 1] - vs[j] <= 1e-6f) continue;
            quad(f, us[i], vs[j], us[i + 1], vs[j + 1], Vec2(tu[i], tv[j + 1]), Vec2(tu[i + 1], tv[j]), rgba);
        }
}

void UiPainter::fill(const Image& image, const Frame& f, bool flipV, Vec2 t0, Vec2 t1, std::uint32_t rgba) {
    const float amount = image.fillAmount();
    if (amount <= 0.f) return;
    // p is a point of the rectangle with p.y upwards. With flipV, p.y = 1 gives t0.y, the
    // picture's top row. Plain shapes pass the same coordinate for both corners, so for them the
    // flip makes no difference.
    const auto tex = [&](Vec2 p) {
        // t0 is the top left's coordinate, t1 the bottom right's.
        const float tv = flipV ? t1.y + (t0.y - t1.y) * p.y : t0.y + (t1.y - t0.y) * p.y;
        return Vec2(t0.x + (t1.x - t0.x) * p.x, tv);
    };
    const bool clockwise = image.fillClockwise();
    const int origin = image.fillOrigin();
    float start = 0, sweep = 0;
    Vec2 centre(0.5f);
    switch (image.fillMethod()) {
    case Image::FillMethod::Horizontal:
    case Image::FillMethod::Vertical: {
        // Origin 0 fills from the left (bottom), 1 from the right (top).
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        float& lo = image.fillMethod() == Image::FillMethod::Horizontal ? u0 : v0;
        float& hi = image.fillMethod() == Image::FillMethod::Horizontal ? u1 : v1;
        // An amount of 0.25 from the far side covers 0.75 to 1. Texture coordinates are taken from
        // the reduced rectangle, so the picture is uncovered bit by bit rather than squeezed.
        if (origin == 1) lo = 1 - amount;
        else hi = amount;
        const Vec2 a = tex({u0, v1}), b = tex({u1, v0});
        quad(f, u0, v0, u1, v1, a, b, rgba);
        return;
    }
    case Image::FillMethod::Radial90: {
        // Centres run bottom left, top left, top right, bottom right, each paired with the
        // direction of the diagonal into the square. The sweep starts at one side of the quarter:
        // origin 0 clockwise starts at 45 + 45 = 90, upwards, and ends at 0, to the right.
        static const Vec2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        static const float diagonal[4] = {45, 315, 225, 135};
        // The remainder of a negative number is negative in C++, so 4 is added before taking it
        // again: -1 becomes 3 and stays inside the tables.
        const int o = ((origin % 4) + 4) % 4;
        centre = corners[o];
        start = clockwise ? diagonal[o] + 45 : diagonal[o] - 45;
        sweep = (clockwise ? -90.f : 90.f) * amount;
        break;
    }
    case Image::FillMethod::Radial180: {
        // Centres are the middles of the bottom, left, top and right sides, paired with the
        // direction inwards. Starting 90 degrees to one side of that lays the half turn over the
        // whole square.
        static const Vec2 edges[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
        static const float inward[4] = {90, 0, 270, 180};
        const int o = ((origin % 4) + 4) % 4;
        centre = edges[o];
        start = clockwise ? inward[o] + 90 : inward[o] - 90;
        sweep = (clockwise ? -180.f : 180.f) * amount;
        break;
    }
    case Image::FillMethod::Radial360: {
        // Starting directions for origins 0 to 3: down, right, up and left, around the middle of
        // the square.
        static const float starts[4] = {270, 0, 90, 180};
        start = starts[((origin % 4) + 4) % 4];
        sweep = (clockwise ? -360.f : 360.f) * amount;
        break;
    }
    }
    radialFan(centre, start, sweep, fan_);
    const std::uint32_t first = std::uint32_t(vertices_.size());
    for (const Vec2& q : fan_) {
        // These vertices do not pass through quad(), so the atlas mapping has to be applied here.
        const Vec2 s = f.at(q.x, q.y), t = uv_.offset + tex(q) * uv_.scale;
        vertices_.push_back({s.x, s.y, t.x, t.y, rgba});
    }
    // Each pair of neighbouring outer points forms a triangle with the centre: five points give
    // three triangles and nine indices. radialFan() yields at least three points, so the
    // subtraction in the count cannot wrap.
    for (std::uint32_t i = 1; i + 1 < std::uint32_t(fan_.size()); ++i)
        indices_.insert(indices_.end(), {first, first + i, first + i + 1});
    batches_.back().count += GLsizei(3 * (fan_.size() - 2));
}

void UiPainter::drawImage(const Image& image, const Frame& frame, Vec2 layoutSize, float unitScale, Color color,
                          bool spansScreen) {
    const Image::Type type = image.type();
    const Sprite* sprite = image.sprite().get();
    // Estimates how many screen pixels one texel of the file will cover; spriteTexture() decides
    // from it how far the picture may be halved.
    Shown shown;
    if (sprite && sprite->texture && sprite->texture->width > 0 && sprite->texture->height > 0) {
        const Vec2 file(float(sprite->texture->width), float(sprite->texture->height));
        Vec2 native = sprite->nativeSize;
        if (native.x <= 0 || native.y <= 0) native = file;
        // Borders are canvas units; a tiled picture repeats at its native size; anything else
        // fills its rectangle (or fits in it, keeping its shape).
        shown.border = unitScale;
        if (type == Image::Type::Tiled) {
            const Vec2 k = native * unitScale / file;
            shown.whole = std::max(k.x, k.y);
        } else {
            const Vec2 k = layoutSize / file;
            // The axis stretched most decides, so neither loses detail; a fitted picture is held
            // by the tighter one. A 100 by 50 file in a 200 by 50 rectangle gives 2 when stretched
            // and 1 when fitted.
            shown.whole = image.preserveAspect() ? std::min(k.x, k.y) : std::max(k.x, k.y);
        }
    }
    const TexRef* ref = spriteTexture(sprite, type == Image::Type::Tiled ? Wrap::Repeat : Wrap::Clamp,
                                      type == Image::Type::Sliced, shown);
    const std::uint32_t rgba = pack(color);
    Frame f = frame;
    if (!ref) {
        use(kAtlas);
        // Taken after spriteTexture(), since loading a sprite may grow the atlas and move this
        // coordinate.
        const Vec2 w = whiteUv();
        // The corner radius is in canvas units; the ratio of frame to layout width adds the
        // objects' own scale. A radius of 8 at unit scale 1.5 in a frame twice as wide as its
        // layout is 24 pixels.
        const float radius = options_.roundedRects && !spansScreen
                                 ? options_.cornerRadius * unitScale * glm::length(f.ex) / std::max(layoutSize.x, 1e-3f)
                                 : 0.f;
        if (type != Image::Type::Filled) {
            roundedRect(f, 0, 0, 1, 1, radius, rgba);
        } else if (image.fillMethod() == Image::FillMethod::Horizontal || image.fillMethod() == Image::FillMethod::Vertical) {
            // A bar: the filled part keeps the rounded ends.
            const float a = image.fillAmount();
            if (a <= 0.f) return;
            const bool flip = image.fillOrigin() == 1;
            if (image.fillMethod() == Image::FillMethod::Horizontal)
                roundedRect(f, flip ? 1 - a : 0, 0, flip ? 1 : a, 1, radius, rgba);
            else
                roundedRect(f, 0, flip ? 1 - a : 0, 1, flip ? 1 : a, radius, rgba);
        } else {
            fill(image, f, false, w, w, rgba);
        }
        return;
    }
    if (ref->inAtlas) {
        const float size = float(atlas_.size());
        // Maps the picture's 0 to 1 onto its slot: one at x = 512 and 256 wide in an atlas of 1024
        // gets offset 0.5 and scale 0.25.
        use(kAtlas, {Vec2(float(ref->slot.x), float(ref->slot.y)) / size,
                            Vec2(float(ref->slot.w), float(ref->slot.h)) / size});
    } else {
        use(ref->id);
    }
    // A sliced image whose sprite has no border goes on to the plain stretched quad at the end.
    if (type == Image::Type::Sliced && !ref->border.empty()) {
        sliced(f, layoutSize, unitScale, *ref, rgba);
        return;
    }
    if (image.preserveAspect() && (type == Image::Type::Simple || type == Image::Type::Filled)) {
        Vec2 native = sprite->nativeSize;
        if (native.x <= 0 || native.y <= 0) native = Vec2(float(sprite->texture->width), float(sprite->texture->height));
        if (native.x > 0 && native.y > 0 && layoutSize.x > 0 && layoutSize.y > 0) {
            const float want = native.x / native.y, have = layoutSize.x / layoutSize.y;
            const Vec2 pivot = image.object().getComponent<RectTransform>()->pivot();
            // The frame is shortened along its longer axis and the pivot shares out the room left.
            // A square picture in 200 by 100 gives k = 0.5; with pivot 0.5 the origin moves by a
            // quarter of the width and the width halves.
            if (have > want) {
                const float k = want / have;
                f.origin += f.ex * ((1 - k) * pivot.x);
                f.ex *= k;
            } else if (have < want) {
                const float k = have / want;
                f.origin += f.ey * ((1 - k) * pivot.y);
                f.ey *= k;
            }
        }
    }
    if (type == Image::Type::Filled) {
        fill(image, f, true, Vec2(0, 0), Vec2(1, 1), rgba);
        return;
    }
    Vec2 t1(1, 1);
    if (type == Image::Type::Tiled) {
        Vec2 native = sprite->nativeSize;
        // The number of repeats: a layout 300 wide, native size 64 and unit scale 1.5 give 300 /
        // 96 = 3.125. Counting starts at the top left, so cut tiles lie at the right and bottom.
        // Without a native size the picture is stretched once.
        if (native.x > 0 && native.y > 0 && unitScale > 0) t1 = layoutSize / (native * unitScale);
    }
    quad(f, 0, 0, 1, 1, Vec2(0, 0), t1, rgba);
}

void UiPainter::drawText(const Text& text, const Frame& f, Vec2 layoutSize, float unitScale, float pixelRatio,
                         Color color, bool pixelAligned, Vec2 topLeft, const InputField* field) {
    if (text.fontSize() <= 0) return;
    const std::string shown = field ? field->displayText() : std::string();
    const std::string& content = field ? shown : text.text();
    const bool caret = field && field->caretVisible();
    if (content.empty() && !caret) return;
    TextLayouter::Params p;
    // Text is laid out at its final size in pixels, so glyphs are drawn into the atlas at that
    // size instead of being scaled afterwards.
    p.pixelSize = std::max(1, int(std::lround(float(text.fontSize()) * unitScale * pixelRatio)));
    p.unitScale = unitScale * pixelRatio;
    p.width = field ? 0.f : layoutSize.x; // a field's text stays on one line and scrolls
    // The alignment counts rows of three: the remainder by 3 is the column and the quotient the
    // row, so 5 is the middle row, right.
    const int anchor = int(text.alignment());
    p.align = field ? 0 : anchor % 3;
    p.lineSpacing = text.lineSpacing();
    p.rich = !field && text.richText();
    p.bold = text.bold();
    const bool effects = options_.textEffects && luminance(color) > 0.55f;
    // About 7% of the size: 14 pixels gives an outline of 1, 40 gives 3, and 100 is held at 6,
    // well under the 15 the layouter accepts.
    if (effects) p.outline = std::clamp(int(std::lround(float(p.pixelSize) * 0.07f)), 1, 6);
    // An empty field still has a line's height for its caret.
    const TextBlock* block = layouter_.layout(content.empty() ? std::string_view(" ") : std::string_view(content), p);
    if (!block) return;
    const int vertical = anchor / 3;
    // Rounded to keep the glyph rows on whole pixels. A block taller than its rectangle gives a
    // negative offset when centred or bottom-aligned, so the excess sticks out at the top.
    const float top = vertical == 0 ? 0.f : std::round((layoutSize.y - block->height) * (vertical == 1 ? 0.5f : 1.f));
    use(kAtlas);
    // Read after layout(), which may have put new glyphs into the atlas and made it grow.
    const float s = float(atlas_.size());
    const float invW = 1.f / std::max(layoutSize.x, 1e-3f), invH = 1.f / std::max(layoutSize.y, 1e-3f);
    // Pixels per canvas unit, and how far a field's text is moved left.
    const float k = unitScale * pixelRatio;
    const float shift = field ? -std::round(field->scrollOffset() * k) : 0.f;
    const auto corners = [&](float x0, float y0, float x1, float y1, Vec2 (&out)[4]) {
        // top left, top right, bottom right, bottom left
        x0 += shift, x1 += shift;
        // Unrotated, unscaled text is placed from an already rounded corner, so its texels meet
        // screen pixels one to one and stay sharp. Other text goes through the frame as fractions:
        // x = 30 in a layout 120 wide becomes 0.25.
        if (pixelAligned) {
            out[0] = topLeft + Vec2(x0, -y0), out[1] = topLeft + Vec2(x1, -y0);
            out[2] = topLeft + Vec2(x1, -y1), out[3] = topLeft + Vec2(x0, -y1);
        } else {
            out[0] = f.at(x0 * invW, 1 - y0 * invH), out[1] = f.at(x1 * invW, 1 - y0 * invH);
            out[2] = f.at(x1 * invW, 1 - y1 * invH), out[3] = f.at(x0 * invW, 1 - y1 * invH);
        }
    };
    // A plain rectangle in layout pixels (x right, y down from the top of the text block).
    const auto box = [&](float x0, float y0, float x1, float y1, const Color& c) {
        Vec2 q[4];
        corners(x0, top + y0, x1, top + y1, q);
        const Vec2 w = whiteUv();
        const std::uint32_t rgba = pack(c);
        const Vertex va{q[0].x, q[0].y, w.x, w.y, rgba}, vb{q[1].x, q[1].y, w.x, w.y, rgba},
            vc{q[2].x, q[2].y, w.x, w.y, rgba}, vd{q[3].x, q[3].y, w.x, w.y, rgba};
        const std::uint32_t first = std::uint32_t(vertices_.size());
        // Bottom left first, giving these quads the same winding as those of quad().
        vertices_.insert(vertices_.end(), {vd, vc, vb, va});
        indices_.insert(indices_.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
        batches_.back().count += 6;
    };
    const std::vector<float>* stops = field ? &field->caretStops() : nullptr;
    // Turns a caret stop from canvas units into whole pixels. An index past the end takes the last
    // stop, and a field without stops puts its caret at 0.
    const auto stopPx = [&](std::size_t i) { return stops->empty() ? 0.f : std::round((*stops)[std::min(i, stops->size() - 1)] * k); };
    // Emitted before the glyphs, so the text shows on top of the highlight.
    if (field && field->isFocused() && field->hasSelection()) {
        const float x0 = stopPx(field->displayIndex(field->selectionBegin()));
        const float x1 = stopPx(field->displayIndex(field->selectionEnd()));
        box(x0, 0.f, x1, block->height, Color{0.26f, 0.52f, 0.96f, 0.45f * color.a});
    }
    const auto emit = [&](const std::vector<GlyphQuad>& quads, float dy, const Color* only) {
        const std::uint32_t plain = pack(only ? *only : color);
        for (const GlyphQuad& q : quads) {
            // A run's own colour still fades with the text's alpha. Passing only overrides run
            // colours as well, so a shadow stays one colour under coloured words.
            const std::uint32_t rgba =
                !only && q.ownColor ? pack({q.color.r, q.color.g, q.color.b, q.color.a * color.a}) : plain;
            Vec2 c[4];
            corners(q.x0, top + q.y0 + dy, q.x1, top + q.y1 + dy, c);
            const float u0 = float(q.u0) / s, u1 = float(q.u1) / s, v0 = float(q.v0) / s, v1 = float(q.v1) / s;
            const Vertex va{c[0].x, c[0].y, u0, v0, rgba}, vb{c[1].x, c[1].y, u1, v0, rgba},
                vc{c[2].x, c[2].y, u1, v1, rgba}, vd{c[3].x, c[3].y, u0, v1, rgba};
            const std::uint32_t first = std::uint32_t(vertices_.size());
            vertices_.insert(vertices_.end(), {vd, vc, vb, va});
            indices_.insert(indices_.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
        }
        batches_.back().count += GLsizei(quads.size() * 6);
    };
    // An empty field was laid out as a single space just for its height, and nothing is emitted
    // for it.
    if (!content.empty()) {
        if (effects && !block->outline.empty()) {
            const Color shadow{0.f, 0.f, 0.f, 0.25f * color.a};
            const Color edge{0.10f, 0.07f, 0.16f, 0.5f * color.a};
            // Later quads cover earlier ones, so the order is shadow, edge, then glyphs. The
            // shadow is the outline moved down by a pixel at size 14 and by two at size 36.
            emit(block->outline, std::max(1.f, std::round(float(p.pixelSize) / 18.f)), &shadow);
            emit(block->outline, 0.f, &edge);
        }
        emit(block->quads, 0.f, nullptr);
    }
    if (!field) return;
    const float thick = std::max(1.f, std::round(2.f * k));
    const std::size_t caretAt = field->caretDisplayIndex();
    if (!field->composition().empty()) {
        // The IME's text is not typed yet: underlined, from the caret to the end of it.
        const float x0 = stopPx(field->displayIndex(field->caret())), x1 = stopPx(caretAt);
        const float y = block->height - thick;
        box(x0, y, x1, y + thick, color);
    }
    if (caret) {
        const float x = stopPx(caretAt);
        box(x, 0.f, x + thick, block->height, color);
    }
}

void UiPainter::build(const std::vector<UiSystem::DrawItem>& items, float sx, float sy, int width, int height) {
    vertices_.clear();
    indices_.clear();
    batches_.clear();
    roots_.clear();
    stats_.drawn = 0;
    // Kept for Measure, which converts between canvas units and the same pixels.
    pixelRatio_ = sx;
    // Few root canvases: their scales, asked once a frame.
    std::pair<const Canvas*, float> scales[4];
    int knownScales = 0;
    const auto scaleOf = [&](const Canvas* c) {
        // Without a canvas one unit is one screen unit. Beyond four root canvases the scale is
        // simply asked for each time.
        if (!c) return 1.f;
        for (int i = 0; i < knownScales; ++i)
            if (scales[i].first == c) return scales[i].second;
        const float k = c->scaleFactor();
        if (knownScales < 4) scales[knownScales++] = {c, k};
        return k;
    };
    for (const UiSystem::DrawItem& item : items) {
        const Graphic* g = item.graphic;
        // Alpha up to 1 / 512 would round to 0 out of 255 in pack(), so such an item could not be
        // seen.
        if (!g || item.color.a <= 1.f / 512.f) continue;
        const UiRect r{item.screenRect.x * sx, item.screenRect.y * sy, item.screenRect.width * sx,
                       item.screenRect.height * sy};
        if (r.width <= 0 || r.height <= 0 || r.x >= float(width) || r.y >= float(height) || r.x + r.width <= 0 ||
            r.y + r.height <= 0)
            continue;
        const Object& o = g->object();
        clip_ = {};
        if (item.clipped) {
            const UiRect& c = item.clipRect;
            clip_ = {true, {c.x * sx, c.y * sy, c.width * sx, c.height * sy}};
            const float x0 = std::max(r.x, clip_.rect.x), y0 = std::max(r.y, clip_.rect.y);
            const float x1 = std::min(r.x + r.width, clip_.rect.x + clip_.rect.width);
            const float y1 = std::min(r.y + r.height, clip_.rect.y + clip_.rect.height);
            if (x1 <= x0 || y1 <= y0) continue; // wholly outside its mask
        }
        const Canvas* root = rootCanvas(o);
        const float unitScale = scaleOf(root);
        // Below the root canvas: any rotation, and the scales that stretch the rectangle.
        bool rotated = false;
        Vec2 scale(1.f);
        // The walk stops below the root canvas because its scale is already in unitScale; counting
        // it again would shrink the layout size.
        for (const Object* p = &o; p && (!root || p != &root->object()); p = p->parent()) {
            rotated = rotated || !identity(p->localRotation());
            scale *= Vec2(p->localScale());
        }
        Frame f{{r.x, r.y}, {r.width, 0}, {0, r.height}};
        // The rectangle in pixels at the canvas's scale, before the objects' own scales: what
        // texts are laid out in and sprites' borders are measured against.
        Vec2 layoutSize;
        if (!rotated) {
            // Guards the division that follows. A rectangle 200 pixels wide under a scale of 2 has
            // a layout 100 wide, so its text wraps as if unscaled and is then enlarged.
            if (std::fabs(scale.x) < 1e-6f || std::fabs(scale.y) < 1e-6f) continue;
            layoutSize = Vec2(r.width, r.height) / glm::abs(scale);
        } else {
            const RectTransform* rt = o.getComponent<RectTransform>();
            if (!rt) continue;
            // The screen rectangle of a rotated item is only its bounding box, so the layout size
            // comes from the local rectangle instead.
            const UiRect local = rt->localRect();
            layoutSize = local.size() * unitScale * sx;
            // The corners through the transform; the bounding box is placed where screenRect says
            // (it follows rectangles resized this frame, which the transform may not yet).
            const Mat4 m = o.localToWorld();
            const auto corner = [&](float x, float y) {
                const Vec4 p = m * Vec4(x, y, 0, 1);
                return Vec2(p.x * sx, p.y * sy);
            };
            const Vec2 ll = corner(local.x, local.y), lr = corner(local.x + local.width, local.y),
                       ul = corner(local.x, local.y + local.height), ur = corner(local.x + local.width, local.y + local.height);
            const Vec2 lo = glm::min(glm::min(ll, lr), glm::min(ul, ur));
            // The axes come from the transformed corners; the origin is the lower left corner
            // shifted so that the lowest corner of their bounding box falls on r.
            f = {ll + (Vec2(r.x, r.y) - lo), lr - ll, ul - ll};
        }
        if (layoutSize.x <= 0 || layoutSize.y <= 0) continue;
        const std::size_t before = vertices_.size();
        if (auto* image = dynamic_cast<const Image*>(g)) {
            // Panels and bars reaching across the screen in either direction keep square corners.
            const bool spans = r.width >= float(width) * 0.99f || r.height >= float(height) * 0.99f;
            drawImage(*image, f, layoutSize, unitScale * sx, item.color, spans);
        } else if (auto* text = dynamic_cast<const Text*>(g)) {
            const bool aligned = !rotated && std::fabs(scale.x - 1.f) < 1e-4f && std::fabs(scale.y - 1.f) < 1e-4f;
            const InputField* field = o.parent() ? o.parent()->getComponent<InputField>() : nullptr;
            // The field is looked up on the parent, which may have other texts below it; only the
            // one it names gets caret, selection and scrolling.
            if (field && field->textComponent() != text) field = nullptr;
            if (field) {
                // What scrolls out of the field is cut at its text's edges.
                const UiRect edge = clip_.on ? clip_.rect : r;
                const float x0 = std::max(edge.x, r.x), y0 = std::max(edge.y, r.y);
                const float x1 = std::min(edge.x + edge.width, r.x + r.width), y1 = std::min(edge.y + edge.height, r.y + r.height);
                // Intersected with any mask already in force. This must precede drawText(), whose
                // use() copies clip_ into the batch.
                clip_ = {true, {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)}};
            }
            drawText(*text, f, layoutSize, unitScale, sx, item.color, aligned,
                     Vec2(std::round(r.x), std::round(r.y + r.height)), field);
        }
        if (vertices_.size() > before) ++stats_.drawn;
    }
}

void UiPainter::draw(const UiSystem& ui, int pixelWidth, int pixelHeight) {
    if (!ok_ || pixelWidth <= 0 || pixelHeight <= 0) return;
    const auto start = std::chrono::steady_clock::now();
    now_ = secondsSince(kPainterEpoch);
    // Building may read sprites into textures (on unit 0): what that changes is saved first.
    GLint activeTexture = GL_TEXTURE0, texture = 0, unpackAlignment = 4, unpackRowLength = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpackRowLength);
    // The 2D texture binding belongs to the active unit, so unit 0 is selected before its binding
    // is read.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    const auto restoreTextures = [&] {
        // Rebinds while unit 0 is still active and only then returns to the caller's unit; the
        // other way round would change the wrong one.
        glBindTexture(GL_TEXTURE_2D, GLuint(texture));
        glActiveTexture(GLenum(activeTexture));
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, unpackRowLength);
    };
    // Upkeep of fonts and sprites comes before building, so nothing dropped here is in use by this
    // frame's batches.
    fonts_.tick();
    fonts_.trim(options_.fontFaces);
    forgetIdleSprites();
    const std::vector<UiSystem::DrawItem> items = ui.drawList();
    const Screen& screen = ui.screen();
    // Framebuffer pixels per screen unit: 2560 pixels for a screen 1280 wide gives 2.
    const float sx = screen.width > 0 ? float(pixelWidth) / float(screen.width) : 1.f;
    const float sy = screen.height > 0 ? float(pixelHeight) / float(screen.height) : 1.f;

    // A frame whose glyphs did not fit empties the atlas and is built again; one that grew it is
    // built again since coordinates made before are stale.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::uint64_t epoch = atlas_.epoch();
        build(items, sx, sy, pixelWidth, pixelHeight);
        // On the last attempt an overflow is accepted and the frame is drawn without the glyphs
        // that found no room. Atlas and layouter must be reset together, or the layouter would go
        // on using slots that are gone.
        if (layouter_.overflowed() && attempt < 2) {
            atlas_.reset();
            layouter_.atlasReset();
            continue;
        }
        // If building grew the atlas from epoch 1 to 2, the next round starts at 2, finds it
        // unchanged and stops. A reset raises the epoch before it is read again, so it does not by
        // itself cost another round.
        if (atlas_.epoch() == epoch) break;
    }

    stats_.graphics = items.size();
    stats_.vertices = vertices_.size();
    stats_.drawCalls = 0;
    stats_.textLayouts = layouter_.cachedLayouts();
    stats_.textQuads = layouter_.cachedQuads();
    stats_.glyphs = layouter_.cachedGlyphs();
    stats_.fontFaces = fonts_.openFaces();
    stats_.atlasSize = atlas_.size();
    stats_.atlasResets = atlas_.resets();
    stats_.atlasSprites = 0;
    stats_.ownTextures = 0;
    stats_.spriteBytes = 0;
    for (const auto& refs : texRefs_)
        for (const auto& [key, ref] : refs) {
            stats_.atlasSprites += ref.inAtlas && ref.placed == atlas_.resets();
            stats_.ownTextures += ref.id != 0;
            stats_.spriteBytes += ref.bytes;
        }
    const auto built = std::chrono::steady_clock::now();
    stats_.buildMicros = std::chrono::duration<double, std::micro>(built - start).count();
    stats_.submitMicros = 0;
    // Textures dropped by the idle sweep still have to be deleted on this path, and the texture
    // state put back. Pixels waiting for the atlas stay queued until a later frame asks for it.
    if (vertices_.empty()) {
        deleteRetired();
        restoreTextures();
        return;
    }

    // What else we change, to put back afterwards.
    GLint viewport[4], program, vao, buffer;
    GLint srcRgb, dstRgb, srcAlpha, dstAlpha, eqRgb, eqAlpha;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);

    glGetIntegerv(GL_BLEND_SRC_RGB, &srcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &dstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dstAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &eqRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &eqAlpha);
    const GLboolean blend = glIsEnabled(GL_BLEND), depth = glIsEnabled(GL_DEPTH_TEST), cull = glIsEnabled(GL_CULL_FACE),
                    scissor = glIsEnabled(GL_SCISSOR_TEST), stencil = glIsEnabled(GL_STENCIL_TEST);

    glViewport(0, 0, pixelWidth, pixelHeight);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: alpha 0.5 over 1 gives 0.5
    // + 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    const GLuint atlasTexture = atlas_.texture(); // with the glyphs and sprites placed while building
    program_.use();
    glUniform2f(uScreen_, float(pixelWidth), float(pixelHeight));
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const std::size_t bytes = vertices_.size() * sizeof(Vertex), indexBytes = indices_.size() * sizeof(std::uint32_t);
    // Capacity at least doubles when it has to grow, so a slowly growing interface does not change
    // the buffer size each frame.
    if (bytes > vboBytes_) vboBytes_ = std::max(bytes, vboBytes_ * 2);
    if (indexBytes > iboBytes_) iboBytes_ = std::max(indexBytes, iboBytes_ * 2);
    // Fresh storage each frame (orphaning last frame's) rather than wait for it to be drawn.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vboBytes_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), vertices_.data());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(iboBytes_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(indexBytes), indices_.data());
    GLint scissorBox[4];
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    GLuint bound = 0;
    bool scissoring = false;
    for (const Batch& b : batches_) {
        // use() may have opened a batch into which nothing was then emitted.
        if (!b.count) continue;
        // The atlas gets a new texture name when it grows, so batches carry kAtlas and the real
        // name is filled in here.
        const GLuint t = b.texture == kAtlas ? atlasTexture : b.texture;
        if (t != bound) glBindTexture(GL_TEXTURE_2D, bound = t);
        if (b.clip.on != scissoring) {
            scissoring = b.clip.on;
            scissoring ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
        }
        if (b.clip.on) {
            // Whole pixels: those whose centres are inside the rectangle.
            const GLint x0 = GLint(std::lround(b.clip.rect.x)), y0 = GLint(std::lround(b.clip.rect.y));
            const GLint x1 = GLint(std::lround(b.clip.rect.x + b.clip.rect.width));
            const GLint y1 = GLint(std::lround(b.clip.rect.y + b.clip.rect.height));
            glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
        }
        // The offset is in bytes: a batch starting at index 12 begins 48 bytes into the buffer.
        glDrawElements(GL_TRIANGLES, b.count, GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(std::uintptr_t(b.first) * sizeof(std::uint32_t)));
        ++stats_.drawCalls;
    }

    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    glBlendFuncSeparate(GLenum(srcRgb), GLenum(dstRgb), GLenum(srcAlpha), GLenum(dstAlpha));
    glBlendEquationSeparate(GLenum(eqRgb), GLenum(eqAlpha));
    const auto restore = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
    restore(GL_BLEND, blend);
    restore(GL_DEPTH_TEST, depth);
    restore(GL_CULL_FACE, cull);
    restore(GL_SCISSOR_TEST, scissor);
    restore(GL_STENCIL_TEST, stencil);
    restoreTextures();
    // The draw calls that could name these textures have been issued by now, so they can be
    // deleted.
    deleteRetired();
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(buffer));
    glBindVertexArray(GLuint(vao)); // the element buffer binding is the vertex array's: ours only changed
    glUseProgram(GLuint(program));
    // Time spent issuing the commands on the CPU; the GPU may still be drawing when it is taken.
    stats_.submitMicros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - built).count();
}

} // namespace platform::gl
