// What the painter keeps, and at what size: the atlas's pixels only in GL (queued writes gone once
// uploaded, growth keeping what was there), sprites at the resolution they are drawn at and read
// again finer when drawn bigger, clear edges that lend no colour when halved, idle textures let
// go, outlines made after their glyph, and font faces opened per size from the mapped files.
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/ui/gl/font_set.hpp"
#include "platform/ui/gl/ui_atlas.hpp"
#include "tests/platform/ui_gl/ui_gl_fixture.hpp"

namespace {

using namespace uigltest;

const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kWhite{255, 255, 255, 255};

// The atlas texture's texels, top row first.
struct Texels {
    int size = 0;
    std::vector<std::uint8_t> px;
    Rgba at(int x, int y) const {
        const std::uint8_t* p = &px[(std::size_t(y) * size + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

Texels readAtlas(gl::UiAtlas& atlas) {
    Texels t;
    t.size = atlas.size();
    t.px.resize(std::size_t(t.size) * t.size * 4);
    glBindTexture(GL_TEXTURE_2D, atlas.texture());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.px.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

bool same(Rgba a, Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

struct AtlasInGl : ::testing::Test {
    gl::OffscreenContext context{64, 64};
    void SetUp() override {
        if (!context.ok()) GTEST_SKIP() << "no GL context on this machine";
    }
};

TEST_F(AtlasInGl, WritesReachTheTextureWithClearGuttersAndAreNotKeptAfterwards) {
    gl::UiAtlas atlas(128, 128);
    gl::UiAtlas::Slot glyph, picture;
    // A 3×2 glyph of coverage 10..60, and a 2×2 picture: red, green / blue, white.
    const std::uint8_t coverage[6] = {10, 20, 30, 40, 50, 60};
    ASSERT_TRUE(atlas.allocate(3, 2, glyph));
    atlas.write(glyph, coverage, 3);
    const std::uint8_t rgba[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    ASSERT_TRUE(atlas.place(rgba, 2, 2, picture));
    EXPECT_GT(atlas.pendingBytes(), 0u);
    const Texels t = readAtlas(atlas);
    EXPECT_EQ(atlas.pendingBytes(), 0u) << "uploaded writes are forgotten";

    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_TRUE(same(t.at(glyph.x + x, glyph.y + y), {255, 255, 255, coverage[y * 3 + x]})) << x << "," << y;
    for (int x = -1; x <= 3; ++x) {
        EXPECT_EQ(t.at(glyph.x + x, glyph.y - 1).a, 0) << "gutter above, " << x;
        EXPECT_EQ(t.at(glyph.x + x, glyph.y + 2).a, 0) << "gutter below, " << x;
    }
    EXPECT_EQ(t.at(glyph.x - 1, glyph.y).a, 0);
    EXPECT_EQ(t.at(glyph.x + 3, glyph.y + 1).a, 0);

    // The picture, its edge pixels repeated once around it, then clear.
    EXPECT_TRUE(same(t.at(picture.x, picture.y), {255, 0, 0, 255}));
    EXPECT_TRUE(same(t.at(picture.x + 1, picture.y + 1), kWhite));
    EXPECT_TRUE(same(t.at(picture.x - 1, picture.y - 1), {255, 0, 0, 255})) << "corner repeated";
    EXPECT_TRUE(same(t.at(picture.x + 2, picture.y), {0, 255, 0, 255})) << "right edge repeated";
    EXPECT_TRUE(same(t.at(picture.x, picture.y + 2), {0, 0, 255, 255})) << "bottom edge repeated";
    EXPECT_EQ(t.at(picture.x - 2, picture.y).a, 0);
    EXPECT_EQ(t.at(picture.x + 3, picture.y + 3).a, 0);

    // The fixed white block is there from the start.
    const gl::UiAtlas::Slot& w = atlas.white();
    EXPECT_TRUE(same(t.at(w.x + 2, w.y + 2), kWhite));
}

TEST_F(AtlasInGl, GrowingKeepsWhatWasUploadedWhereItWas) {
    gl::UiAtlas atlas(128, 512);
    gl::UiAtlas::Slot first;
    std::vector<std::uint8_t> ramp(20 * 20);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = std::uint8_t(1 + i % 250);
    ASSERT_TRUE(atlas.allocate(20, 20, first));
    atlas.write(first, ramp.data(), 20);
    readAtlas(atlas); // uploaded at 128
    const std::uint64_t epoch = atlas.epoch();
    // More than 128×128 holds: the atlas doubles (twice, here) while these wait to be uploaded.
    std::vector<gl::UiAtlas::Slot> more(40);
    const std::vector<std::uint8_t> full(30 * 30, 200);
    for (auto& s : more) {
        ASSERT_TRUE(atlas.allocate(30, 30, s));
        atlas.write(s, full.data(), 30);
    }
    EXPECT_GT(atlas.size(), 128);
    EXPECT_NE(atlas.epoch(), epoch) << "coordinates made before are stale";
    const Texels t = readAtlas(atlas);
    ASSERT_EQ(t.size, atlas.size());
    int wrong = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) wrong += !same(t.at(first.x + x, first.y + y), {255, 255, 255, ramp[std::size_t(y) * 20 + x]});
    EXPECT_EQ(wrong, 0) << "the glyph uploaded before growing";
    for (const auto& s : more) EXPECT_EQ(t.at(s.x + 15, s.y + 15).a, 200);
    EXPECT_TRUE(same(t.at(atlas.white().x + 2, atlas.white().y + 2), kWhite));
}

class PainterMemory : public UiGlFixture {};

// A painter whose atlas has no room for sprites of any size: they keep textures of their own.
gl::UiPainter::Options noAtlasRoom() {
    gl::UiPainter::Options o;
    o.atlasSize = 128;
    o.atlasMaxSize = 128;
    return o;
}

TEST_F(PainterMemory, ASpriteDrawnAtHalfItsSizeIsKeptAtHalfAndKeepsItsShape) {
    // 1000×500 drawn to fit a 1000×1000-unit square: 500×250 pixels at this canvas's scale.
    const auto wide = sprite("wide", 1000, 500, [](int x, int) { return x < 500 ? kRed : kBlue; });
    gl::UiPainter own(gl::FontFiles::debianDefaults(), noAtlasRoom());
    Image* img = image({0, 0}, {1000, 1000}, Color::white());
    img->sprite(wide);
    img->preserveAspect(true);
    const Picture pic = render(&own);
    EXPECT_EQ(own.stats().ownTextures, 1u);
    EXPECT_EQ(own.stats().spriteBytes, std::size_t(500 * 250 * 4)) << "a quarter of the file's pixels";
    const UiRect ink = pic.ink(background);
    EXPECT_NEAR(ink.width, 500.f, 1.f) << "layout uses the native size";
    EXPECT_NEAR(ink.height, 250.f, 1.f);
    EXPECT_TRUE(near(pic.at(px(-200, 0)), kRed)) << str(pic.at(px(-200, 0)));
    EXPECT_TRUE(near(pic.at(px(200, 0)), kBlue)) << str(pic.at(px(200, 0)));

    // Where it is drawn at its full size it is kept whole.
    RectTransform::of(img->object()).sizeDelta({2000, 2000});
    render(&own);
    EXPECT_EQ(own.stats().spriteBytes, std::size_t(1000 * 500 * 4));
}

TEST_F(PainterMemory, ASpriteFirstDrawnSmallIsReadAgainFinerWhenDrawnBigger) {
    // One-pixel columns, red and blue: halved they blend to purple, whole they stay apart.
    const auto stripes = sprite("stripes", 64, 64, [](int x, int) { return x % 2 ? kBlue : kRed; });
    Image* img = image({0, 0}, {64, 64}, Color::white());
    img->sprite(stripes);
    const auto pureColumns = [&](const Picture& pic, int half) {
        int pure = 0;
        const Vec2 c = px(0, 0);
        for (int y = int(c.y) - half + 2; y < int(c.y) + half - 2; ++y)
            for (int x = int(c.x) - half + 2; x < int(c.x) + half - 2; ++x) {
                const Rgba p = pic.at(x, y);
                pure += (p.r > 230 && p.b < 25) || (p.b > 230 && p.r < 25);
            }
        return pure;
    };
    Picture pic = render(); // 32 pixels across
    const Rgba mid = pic.at(px(0, 0));
    EXPECT_TRUE(near(mid, {128, 0, 128, 255}, 12)) << "drawn at half: " << str(mid);
    RectTransform::of(img->object()).sizeDelta({128, 128}); // 64 pixels: one a texel
    pic = render();
    EXPECT_GT(pureColumns(pic, 32), 60 * 60 * 9 / 10) << "drawn whole, the columns are sharp again";
}

TEST_F(PainterMemory, HalvingLetsClearPixelsLendNoColour) {
    // An opaque red disc on clear green: averaged without regard to alpha, its rim would turn
    // yellowish; weighted by alpha it stays red, only fading. 64 texels drawn on 32 whole pixels,
    // so each pixel samples one texel of the halved picture.
    const auto disc = sprite("disc", 64, 64, [](int x, int y) {
        const float dx = float(x) + 0.5f - 32.f, dy = float(y) + 0.5f - 32.f;
        return dx * dx + dy * dy < 28.f * 28.f ? kRed : Rgba{0, 255, 0, 0};
    });
    image({0, 0}, {64, 64}, Color::white())->sprite(disc);
    const Picture pic = render();
    int rim = 0, greenest = 0;
    const Vec2 c = px(0, 0);
    for (int y = int(c.y) - 18; y < int(c.y) + 18; ++y)
        for (int x = int(c.x) - 18; x < int(c.x) + 18; ++x) {
            const Rgba p = pic.at(x, y);
            greenest = std::max(greenest, p.g);
            rim += p.r > 20 && p.r < 235;
        }
    EXPECT_GT(rim, 10) << "a soft rim is there";
    EXPECT_LE(greenest, 2);
}

TEST_F(PainterMemory, AnIdleTextureOfItsOwnIsLetGoAndComesBackWhenDrawnAgain) {
    gl::UiPainter::Options o = noAtlasRoom();
    o.spriteIdleSeconds = 0.05;
    gl::UiPainter own(gl::FontFiles::debianDefaults(), o);
    const auto red = sprite("idle_red", 300, 300, [](int, int) { return kRed; });
    Image* img = image({0, 0}, {600, 600}, Color::white());
    img->sprite(red);
    render(&own);
    EXPECT_EQ(own.stats().ownTextures, 1u);
    img->object().setActive(false);
    render(&own);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    render(&own);
    EXPECT_EQ(own.stats().ownTextures, 0u);
    EXPECT_EQ(own.stats().spriteBytes, 0u);
    img->object().setActive(true);
    const Picture pic = render(&own);
    EXPECT_EQ(own.stats().ownTextures, 1u);
    EXPECT_TRUE(near(pic.at(px(0, 0)), kRed)) << str(pic.at(px(0, 0)));
}

TEST_F(PainterMemory, AnOutlineMadeAfterItsGlyphWasDrawnPlainIsTheSame) {
    // Dark texts have no outline: the glyphs are in the atlas, their coverage long gone, when the
    // text turns white and needs outlines of them.
    Text* t = text("Outline 42", {0, 0}, {900, 200}, 80, TextAnchor::MiddleCenter, {0.1f, 0.1f, 0.1f, 1});
    background = {90, 140, 200, 255};
    render();
    t->color(Color::white());
    const Picture later = render();
    gl::UiPainter fresh;
    const Picture direct = render(&fresh);
    ASSERT_GT(direct.ink(background).width, 100.f);
    int differing = 0;
    for (std::size_t i = 0; i < direct.px.size(); ++i) differing += direct.px[i] != later.px[i];
    EXPECT_EQ(differing, 0);
}

TEST(FontSetFaces, OneFacePerSizeFromTheMappedFilesKeptUntilTrimmed) {
    gl::FontSet fonts(gl::FontFiles::debianDefaults());
    if (!fonts.ok() || !fonts.hasCjk()) GTEST_SKIP() << "DejaVu Sans or WenQuanYi Micro Hei is not installed";
    std::vector<gl::Face*> faces;
    for (int px = 10; px < 40; ++px) {
        faces.push_back(fonts.face(gl::FaceKind::Regular, px));
        ASSERT_NE(faces.back(), nullptr) << px;
        EXPECT_EQ(faces.back()->pixelSize, px);
    }
    gl::Face* cjk = fonts.faceFor(U'中', false, 24);
    ASSERT_NE(cjk, nullptr);
    EXPECT_EQ(cjk->kind, gl::FaceKind::Cjk);
    EXPECT_EQ(fonts.openFaces(), 31u);
    EXPECT_EQ(fonts.face(gl::FaceKind::Regular, 20), faces[10]) << "asked again: the same face";
    EXPECT_EQ(fonts.openFaces(), 31u);
    fonts.tick();
    gl::Face* kept = fonts.face(gl::FaceKind::Regular, 33);
    fonts.trim(1);
    EXPECT_EQ(fonts.openFaces(), 1u);
    EXPECT_EQ(fonts.face(gl::FaceKind::Regular, 33), kept);
    const int before = kept->id;
    gl::Face* reopened = fonts.face(gl::FaceKind::Regular, 12);
    ASSERT_NE(reopened, nullptr);
    EXPECT_GT(reopened->id, before) << "a closed size opens anew";
}

TEST(FontSetFaces, AFileThatIsNoFontIsSaidOnceAndGivesNoFace) {
    static std::vector<std::string> lines;
    lines.clear();
    Log::setSink([](LogLevel, std::string_view m) { lines.emplace_back(m); });
    const fs::path bogus = fs::temp_directory_path() / ("orchard_not_a_font_" + std::to_string(::getpid()) + ".ttf");
    std::ofstream(bogus) << "this is not a font, just some text long enough to be mapped\n";
    {
        gl::FontSet fonts(gl::FontFiles{bogus.string(), "", "", 0});
        EXPECT_TRUE(fonts.ok()) << "the file is there";
        for (int px = 10; px < 20; ++px) EXPECT_EQ(fonts.face(gl::FaceKind::Regular, px), nullptr);
        EXPECT_EQ(fonts.openFaces(), 0u);
    }
    int said = 0;
    for (const auto& l : lines) said += l.find("does not open") != std::string::npos;
    EXPECT_EQ(said, 1);
    Log::setSink(nullptr);
    fs::remove(bogus);
}

} // namespace
