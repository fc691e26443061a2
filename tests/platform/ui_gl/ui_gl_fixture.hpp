#pragma once
// A 540×960 hidden GL context with a portrait canvas at the 1080×1920 reference (scale 0.5), the
// painter, and helpers to place images and texts in canvas units and to read what was drawn.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/render/gl/gl_util.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/gl/ui_painter.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_system.hpp"

namespace uigltest {

using namespace platform;
namespace fs = std::filesystem;

constexpr int kW = 540, kH = 960;

inline std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

// What a draw left in the frame; points are screen pixels from the bottom left, as the UI's.
struct Picture {
    std::vector<std::uint8_t> px;
    Rgba at(int x, int y) const {
        const std::size_t i = (std::size_t(kH - 1 - y) * kW + std::size_t(x)) * 4;
        return {px[i], px[i + 1], px[i + 2], px[i + 3]};
    }
    Rgba at(Vec2 p) const { return at(int(p.x), int(p.y)); }
    // The box around every pixel that differs from `background` by more than `tolerance` in some
    // channel, inside [x0, x1) × [y0, y1); empty (width 0) when there is none.
    UiRect ink(Rgba background, int tolerance = 24, int x0 = 0, int y0 = 0, int x1 = kW, int y1 = kH) const {
        int lx = kW, ly = kH, hx = -1, hy = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Rgba c = at(x, y);
                if (std::abs(c.r - background.r) > tolerance || std::abs(c.g - background.g) > tolerance ||
                    std::abs(c.b - background.b) > tolerance) {
                    lx = std::min(lx, x), hx = std::max(hx, x);
                    ly = std::min(ly, y), hy = std::max(hy, y);
                }
            }
        if (hx < 0) return {};
        return {float(lx), float(ly), float(hx - lx + 1), float(hy - ly + 1)};
    }
    // Rows (bottom to top) in the box that hold ink, grouped into runs: one run per text line.
    int inkBands(Rgba background, UiRect box, int tolerance = 24) const {
        int bands = 0;
        bool inBand = false;
        for (int y = int(box.y); y < int(box.y + box.height); ++y) {
            bool any = false;
            for (int x = int(box.x); x < int(box.x + box.width) && !any; ++x) {
                const Rgba c = at(x, y);
                any = std::abs(c.r - background.r) > tolerance || std::abs(c.g - background.g) > tolerance ||
                      std::abs(c.b - background.b) > tolerance;
            }
            if (any && !inBand) ++bands;
            inBand = any;
        }
        return bands;
    }
};

inline bool near(Rgba c, Rgba want, int tolerance = 6) {
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance && std::abs(c.b - want.b) <= tolerance;
}

inline std::string str(Rgba c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a) + ")";
}

struct UiGlFixture : ::testing::Test {
    gl::OffscreenContext context{kW, kH};
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(EngineOptions{1, {}, {}});
    UiSystem& ui = engine->system<UiSystem>();
    Object* canvasObject = nullptr;
    std::unique_ptr<gl::UiPainter> painter;
    Rgba background{0, 0, 0, 255};
    std::vector<fs::path> files;

    UiGlFixture() {
        logLines().clear();
        Log::setSink([](LogLevel, std::string_view m) { logLines().emplace_back(m); });
        canvasObject = engine->createObject("Canvas");
        RectTransform::of(*canvasObject);
        canvasObject->addComponent<Canvas>();
    }
    void SetUp() override {
        if (!context.ok()) GTEST_SKIP() << "no GL context on this machine";
        painter = std::make_unique<gl::UiPainter>();
        ASSERT_TRUE(painter->ok());
    }
    ~UiGlFixture() override {
        painter.reset();
        engine->step(0.f);
        engine.reset();
        Log::setSink(nullptr);
        for (auto& f : files) fs::remove(f);
    }

    // An element of `size` canvas units whose centre is `position` from its parent's centre.
    Object* element(const std::string& name, Vec2 position, Vec2 size, Object* parent = nullptr) {
        Object* o = engine->createObject(name, parent ? parent : canvasObject);
        auto& rt = RectTransform::of(*o);
        rt.sizeDelta(size);
        rt.anchoredPosition(position);
        return o;
    }
    Image* image(Vec2 position, Vec2 size, Color color, Object* parent = nullptr) {
        Image* img = element("Image", position, size, parent)->addComponent<Image>();
        img->color(color);
        return img;
    }
    Text* text(const std::string& value, Vec2 position, Vec2 size, int fontSize = 60,
               TextAnchor align = TextAnchor::MiddleCenter, Color color = Color::white()) {
        Text* t = element("Text", position, size)->addComponent<Text>();
        t->text(value);
        t->fontSize(fontSize);
        t->alignment(align);
        t->color(color);
        return t;
    }
    // A PNG of w×h pixels, each from `pixel(x, y)` (y from the top), as a sprite.
    template <class F>
    std::shared_ptr<const Sprite> sprite(const std::string& name, int w, int h, F pixel) {
        std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgba c = pixel(x, y);
                std::uint8_t* p = &px[(std::size_t(y) * w + x) * 4];
                p[0] = std::uint8_t(c.r), p[1] = std::uint8_t(c.g), p[2] = std::uint8_t(c.b), p[3] = std::uint8_t(c.a);
            }
        const fs::path file = fs::temp_directory_path() / ("orchard_uigl_" + name + "_" + std::to_string(::getpid()) + ".png");
        files.push_back(file);
        EXPECT_TRUE(gl::writePng(file.string(), w, h, px));
        auto t = std::make_shared<Texture>();
        t->name = name;
        t->file = file.string();
        t->width = w;
        t->height = h;
        auto s = std::make_shared<Sprite>();
        s->name = name;
        s->texture = t;
        s->nativeSize = Vec2(float(w), float(h));
        return s;
    }

    Picture render(gl::UiPainter* with = nullptr) {
        engine->step(0.f);
        glClearColor(float(background.r) / 255.f, float(background.g) / 255.f, float(background.b) / 255.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        (with ? with : painter.get())->draw(ui, kW, kH);
        return {gl::readPixels(kW, kH)};
    }

    // Screen pixel of a canvas point given from the canvas centre.
    static Vec2 px(float cx, float cy) { return (Vec2(cx, cy) + Vec2(540.f, 960.f)) * 0.5f; }
    static bool logged(const std::string& needle) {
        for (auto& l : logLines())
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }
};

} // namespace uigltest
