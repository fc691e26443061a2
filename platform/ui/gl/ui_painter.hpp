#pragma once
// Draws the UI canvas over whatever the frame holds: every graphic of UiSystem::drawList, back to
// front, in screen pixels.
//
// Images are their sprite times their draw colour: Simple (with preserve-aspect), Sliced (9-slice
// borders given through spriteBorders; a sprite without one stretches whole), Tiled (repeated at
// its native size) and Filled (horizontal, vertical, radial 90/180/360 with origin and direction).
// Without a sprite an image is a plain rectangle with rounded corners (square when it spans the
// screen). Texts are SDL2_ttf glyphs (DejaVu Sans, and WenQuanYi Micro Hei for the characters the
// Latin face lacks), laid out with wrapping, alignment, line spacing and the <b>, <color> and
// <size> markup; white glyphs tinted by the text's draw colour, colour runs in their own colour
// times its alpha, and a soft outline and drop shadow around light texts. Rotated and scaled
// elements draw through their transform; unscaled texts sit on whole pixels. The Text a text field
// shows is drawn on one line, scrolled to keep the caret in view and cut at its edges, over its
// selection highlight, with the caret and the IME composition's underline; anything inside a
// RectMask2D is cut to the mask (a scissor rectangle per run of such vertices).
//
// Everything goes into one vertex buffer and is drawn in drawList order, one draw call each time
// the texture changes. Software GL pays for every call and every vertex (set up on the calling
// thread), so glyphs, plain rectangles and the sprites up to 512×512 share one atlas texture (most
// screens are one call) and quads are indexed. Bigger sprites, tiled ones, and sprites beyond
// half the atlas's first size keep textures of their own.
//
// Memory: software GL keeps every texture in the process. Sprites are read when first drawn and
// kept at the resolution they are shown at: pictures made for the 1080×1920 reference canvas and
// drawn at half that are halved (a box filter weighted by alpha) as many times as their drawn size
// allows, and read again, finer, if they are later drawn bigger; only one still drawn at under
// half its kept size gets mipmaps. A texture of its own that has not been drawn for a while (a
// backdrop of a screen that is gone) is let go and read again if it comes back. Layout stays in
// the sprites' native sizes whatever is kept.
//
// GL state: draw() sets the viewport to the drawable, blending (source alpha, and alpha summed for
// the destination), no depth, stencil or face culling, the scissor test and box as masks need,
// its own program, vertex array, buffers, the texture of unit 0 and the unpack alignment and row
// length; it puts every one of these back as it found them (the active unit too). It draws into the frame buffer that is
// bound. The painter needs a current GL 3.3 core context for its whole life, destruction included.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/gl/gl_util.hpp"
#include "platform/ui/gl/font_set.hpp"
#include "platform/ui/gl/ui_atlas.hpp"
#include "platform/ui/gl/sprite_borders.hpp"
#include "platform/ui/gl/text_layout.hpp"
#include "platform/ui/ui_system.hpp"

namespace platform {
class Canvas;
class InputField;
}

namespace platform::gl {

class UiPainter {
public:
    struct Options {
        // Texts lighter than mid grey get a soft dark outline and a drop shadow, so white
        // labels read over the 3D view and bright buttons.
        bool textEffects = true;
        bool roundedRects = true;     // plain rectangles (no sprite) that do not span the screen
        float cornerRadius = 24.f;    // canvas units, at most half the shorter side
        TextLayouter::Limits textCache{};
        std::size_t fontFaces = 24;   // open faces kept between frames
        int atlasSize = 1024;
        int atlasMaxSize = 2048;
        // Sprites kept at 1/2, 1/4, ... of their files' size when drawn that small (0: never).
        int spriteShrinkLevels = 3;
        // A sprite with a texture of its own not drawn for this long lets it go.
        double spriteIdleSeconds = 3.0;
    };
    explicit UiPainter(FontFiles fonts = FontFiles::debianDefaults());
    UiPainter(FontFiles fonts, Options options);
    ~UiPainter();
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;

    // The GL program and buffers are ready. Texts also need textsOk().
    bool ok() const { return ok_; }
    // The Latin font could be read (else texts are skipped; said once in the log).
    bool textsOk() const { return fonts_.ok(); }

    // The 9-slice borders of the sprites (see sprite_borders.hpp), for images of type Sliced.
    void spriteBorders(SpriteBorders borders);

    // Caret positions measured with the glyphs this painter draws (for UiSystem::textMeasure);
    // valid while the painter lives.
    std::shared_ptr<const TextMeasure> textMeasure();

    // Draws `ui`'s draw list into a drawable of this many pixels (normally the UI screen's size;
    // otherwise the screen is stretched to it).
    void draw(const UiSystem& ui, int pixelWidth, int pixelHeight);

    struct Stats {
        std::size_t graphics = 0;    // in the draw list
        std::size_t drawn = 0;       // that made vertices
        std::size_t drawCalls = 0;
        std::size_t vertices = 0;
        std::size_t textLayouts = 0; // cached
        std::size_t textQuads = 0;   // cached glyph quads
        std::size_t glyphs = 0;      // known glyphs
        std::size_t fontFaces = 0;   // open
        int atlasSize = 0;
        std::uint64_t atlasResets = 0;
        std::size_t atlasSprites = 0; // sprites placed in the atlas
        std::size_t ownTextures = 0;  // sprites with a texture of their own
        std::size_t spriteBytes = 0;  // what the sprites' own textures hold (mipmaps included)
        double buildMicros = 0;      // draw list, layouts and vertices
        double submitMicros = 0;     // GL calls (the rasteriser may still be working after)
    };
    // Figures of the last draw.
    const Stats& stats() const { return stats_; }

private:
    struct Vertex {
        float x, y, u, v;
        std::uint32_t rgba;
    };
    // Stands for the atlas in batches: its texture may change (grow) while a frame is built.
    static constexpr GLuint kAtlas = 0;
    // Pixels of the drawable the vertices that follow are cut to (a RectMask2D, a text field).
    struct Clip {
        bool on = false;
        UiRect rect;
        friend bool operator==(const Clip&, const Clip&) = default;
    };
    struct Batch {
        GLuint texture;
        GLint first;   // index
        GLsizei count; // indices
        Clip clip;
    };
    // Screen position of a point of the element given as fractions of its rectangle (u right, v up).
    struct Frame {
        Vec2 origin, ex, ey;
        Vec2 at(float u, float v) const { return origin + ex * u + ey * v; }
    };
    struct TexRef {
        std::weak_ptr<const Texture> texture;
        bool inAtlas = false;       // in the atlas since reset number `placed`
        std::uint64_t placed = 0;
        UiAtlas::Slot slot;
        GLuint id = 0;              // a texture of its own; 0 with neither: unreadable, drawn plain
        int width = 0, height = 0;  // the file's pixels (borders are measured in them)
        int level = 0;              // kept at 1 / 2^level of them
        std::size_t bytes = 0;      // of the texture of its own
        bool unreadable = false;
        double lastDrawn = 0;       // seconds, painter's clock
        SpriteBorder border;
    };
    // How many screen pixels a texel of the sprite's file covers as drawn: for the whole picture,
    // and for 9-slice borders (canvas units, drawn at the canvas scale).
    struct Shown {
        float whole = 1.f, border = 1.f;
    };
    // Texture coordinates of a picture mapped into the texture it sits in.
    struct UvMap {
        Vec2 offset{0.f}, scale{1.f};
    };

    void build(const std::vector<UiSystem::DrawItem>& items, float sx, float sy, int width, int height);
    void drawImage(const Image& image, const Frame& f, Vec2 layoutSize, float unitScale, Color color, bool spansScreen);
    // With a field, the field's shown text on one line, scrolled, with its selection, caret and
    // composition underline.
    void drawText(const Text& text, const Frame& f, Vec2 layoutSize, float unitScale, float pixelRatio, Color color,
                  bool pixelAligned, Vec2 topLeft, const InputField* field);
    void quad(const Frame& f, float u0, float v0, float u1, float v1, Vec2 t0, Vec2 t1, std::uint32_t rgba);
    void roundedRect(const Frame& f, float u0, float v0, float u1, float v1, float radiusPx, std::uint32_t rgba);
    void fill(const Image& image, const Frame& f, bool flipV, Vec2 t0, Vec2 t1, std::uint32_t rgba);
    // The vertices that follow sample `texture` (a new call when it is not the current one's),
    // their picture coordinates mapped by `map`.
    void use(GLuint texture, UvMap map);
    void use(GLuint texture) { use(texture, UvMap{Vec2(0.f), Vec2(1.f)}); }
    // Reads the sprite's file at ref.level into the atlas or a texture of its own.
    void loadSprite(const std::string& file, Wrap wrap, float shown, TexRef& ref);
    bool placeSprite(const std::vector<std::uint8_t>& rgba, int w, int h, TexRef& ref);
    void releaseTexture(TexRef& ref);
    void deleteRetired();
    void forgetIdleSprites();
    // The root canvas above an object (the topmost canvas; memoised for the frame), or null.
    const Canvas* rootCanvas(const Object& o);
    const TexRef* spriteTexture(const Sprite* sprite, Wrap wrap, bool sliced, Shown shown);
    void sliced(const Frame& f, Vec2 layoutSize, float unitScale, const TexRef& tex, std::uint32_t rgba);
    Vec2 whiteUv() const;

    class Measure;
    friend class Measure;

    Options options_;
    Clip clip_; // of the vertices being added
    float pixelRatio_ = 1.f; // drawable pixels per UI screen pixel, of the last draw
    std::shared_ptr<Measure> measure_;
    FontSet fonts_;
    UiAtlas atlas_;
    TextLayouter layouter_;
    Program program_;
    GLint uScreen_ = -1, uTexture_ = -1;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    std::size_t vboBytes_ = 0, iboBytes_ = 0;
    bool ok_ = false;

    std::vector<Vertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<Batch> batches_;
    UvMap uv_;
    std::unordered_map<const Object*, const Canvas*> roots_; // this frame's
    std::vector<const Object*> path_;
    std::vector<Vec2> fan_; // a radial fill's outline
    std::unordered_map<const Texture*, TexRef> texRefs_[2]; // clamped, repeated
    std::vector<GLuint> retired_; // sprite textures to delete after this frame's calls
    SpriteBorders borders_;
    std::size_t spriteTexels_ = 0;    // of the atlas's sprites since its last reset
    std::uint64_t spriteResets_ = 0;
    double now_ = 0;       // seconds on a steady clock, at the start of this draw
    double lastSweep_ = 0; // when idle sprites were last looked for
    Stats stats_;
};

} // namespace platform::gl
