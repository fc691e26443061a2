// What the UI painter costs a frame on this machine's GL (llvmpipe here), drawing included
// (each iteration ends with glFinish): a busy made-up HUD of about a hundred graphics over eight
// sprite textures (also with its list in a mask, and with a text field being typed into), the same
// with a counter whose text changes every frame, and the real game's screens (home, run HUD, end
// screen, shop, task panel) booted headless as orchard-run boots them.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "app/boot.hpp"
#include "app/autoplay/autoplay_bot.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "app/script/scenario_runner.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/render/gl/gl_util.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/gl/text_layout.hpp"
#include "platform/ui/gl/ui_painter.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/input_field.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/scroll_rect.hpp"
#include "platform/ui/ui_system.hpp"

namespace {

using namespace platform;
namespace fs = std::filesystem;

constexpr int kW = 540, kH = 960;

struct Gl {
    Gl() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
};

// About a hundred graphics: ten rows of a 9-sliced panel, an icon, a label, a number, a bar and
// its fill, a badge; a top bar with a coin counter, a level and a radial gauge; twenty dots.
struct MadeUpHud {
    Gl env;
    gl::OffscreenContext context{kW, kH};
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(EngineOptions{1, {}, {}});
    UiSystem& ui = engine->system<UiSystem>();
    Object* canvas = nullptr;
    std::vector<fs::path> files;
    std::vector<std::shared_ptr<const Sprite>> sprites;
    Text* counter = nullptr;
    std::unique_ptr<gl::UiPainter> painter;

    Object* element(Vec2 pos, Vec2 size, Object* parent) {
        Object* o = engine->createObject("E", parent ? parent : canvas);
        auto& rt = RectTransform::of(*o);
        rt.sizeDelta(size);
        rt.anchoredPosition(pos);
        return o;
    }
    Image* image(Vec2 pos, Vec2 size, Color c, int spriteIndex = -1, Object* parent = nullptr) {
        Image* i = element(pos, size, parent)->addComponent<Image>();
        i->color(c);
        if (spriteIndex >= 0) i->sprite(sprites[std::size_t(spriteIndex)]);
        return i;
    }
    Text* text(const std::string& s, Vec2 pos, Vec2 size, int fontSize, TextAnchor a, Object* parent = nullptr) {
        Text* t = element(pos, size, parent)->addComponent<Text>();
        t->text(s);
        t->fontSize(fontSize);
        t->alignment(a);
        return t;
    }

    // masked: the ten panels sit in a RectMask2D that cuts the lowest one in half, as a list does.
    explicit MadeUpHud(bool masked = false) {
        Log::setConsole(false);
        canvas = engine->createObject("Canvas");
        RectTransform::of(*canvas);
        canvas->addComponent<Canvas>();
        if (!context.ok()) return;
        for (int k = 0; k < 8; ++k) {
            const int size = 64;
            std::vector<std::uint8_t> px(std::size_t(size) * size * 4);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    std::uint8_t* p = &px[(std::size_t(y) * size + x) * 4];
                    const int dx = x - size / 2, dy = y - size / 2;
                    p[0] = std::uint8_t(40 * k), p[1] = std::uint8_t(255 - 30 * k), p[2] = std::uint8_t(x * 4);
                    p[3] = dx * dx + dy * dy < size * size / 4 ? 255 : 0;
                }
            const fs::path f = fs::temp_directory_path() / ("orchard_uigl_bench_" + std::to_string(k) + "_" +
                                                            std::to_string(::getpid()) + ".png");
            gl::writePng(f.string(), size, size, px);
            files.push_back(f);
            auto t = std::make_shared<Texture>();
            t->file = f.string();
            t->width = t->height = size;
            auto s = std::make_shared<Sprite>();
            s->texture = t;
            s->nativeSize = {float(size), float(size)};
            sprites.push_back(s);
        }
        painter = std::make_unique<gl::UiPainter>();
        gl::SpriteBorders borders;
        borders[fs::path(files[0]).stem().string()] = {24, 24, 24, 24};
        painter->spriteBorders(borders);

        image({0, 900}, {1080, 120}, {0.1f, 0.08f, 0.18f, 0.6f});
        image({-440, 900}, {90, 90}, Color::white(), 1);
        counter = text("0", {-300, 900}, {200, 100}, 60, TextAnchor::MiddleLeft);
        text("Level 12", {0, 900}, {300, 100}, 56, TextAnchor::MiddleCenter)->fontStyle(FontStyle::Bold);
        Image* gauge = image({420, 900}, {100, 100}, {1, 0.8f, 0.2f, 1}, 2);
        gauge->type(Image::Type::Filled);
        gauge->fillAmount(0.65f);
        Object* list = nullptr;
        if (masked) {
            list = element({0, 80}, {1040, 1400}, nullptr);
            list->addComponent<RectMask2D>();
        }
        for (int r = 0; r < 10; ++r) {
            const float y = 720.f - 160.f * float(r) - (list ? 80.f : 0.f);
            Image* panel = image({0, y}, {1000, 150}, Color::white(), 0, list);
            panel->type(Image::Type::Sliced);
            Object* p = &panel->object();
            image({-420, 0}, {100, 100}, Color::white(), 3 + r % 4, p);
            text("Task number " + std::to_string(r + 1), {-150, 25}, {400, 60}, 40, TextAnchor::MiddleLeft, p)
                ->color({0.17f, 0.14f, 0.25f, 1});
            text(std::to_string((r + 1) * 125), {350, 25}, {200, 60}, 44, TextAnchor::MiddleRight, p);
            image({50, -30}, {700, 30}, {0.1f, 0.08f, 0.18f, 0.5f}, -1, p);
            Image* fill = image({50, -30}, {700, 30}, {0.3f, 0.75f, 0.27f, 1}, -1, p);
            fill->type(Image::Type::Filled);
            fill->fillMethod(Image::FillMethod::Horizontal);
            fill->fillAmount(0.1f * float(r + 1));
            image({440, -20}, {70, 70}, Color::white(), 7, p);
        }
        for (int d = 0; d < 20; ++d) image({-475.f + 50.f * float(d), -880}, {30, 30}, {1, 1, 1, 0.8f});
        engine->step(0.f);
    }
    ~MadeUpHud() {
        painter.reset();
        engine->step(0.f);
        engine.reset();
        for (auto& f : files) fs::remove(f);
    }
};

void BM_MadeUpHud(benchmark::State& state) {
    MadeUpHud hud;
    if (!hud.painter) return state.SkipWithError("no GL context");
    hud.painter->draw(hud.ui, kW, kH);
    for (auto _ : state) {
        hud.painter->draw(hud.ui, kW, kH);
        glFinish();
    }
    const auto& s = hud.painter->stats();
    state.counters["graphics"] = double(s.graphics);
    state.counters["calls"] = double(s.drawCalls);
    state.counters["vertices"] = double(s.vertices);
    state.counters["build_us"] = s.buildMicros;
    state.counters["submit_us"] = s.submitMicros;
}
BENCHMARK(BM_MadeUpHud)->Unit(benchmark::kMicrosecond);

// The same with its list in a mask: the scissor rectangle splits the frame into a few more calls.
void BM_MadeUpHudMaskedList(benchmark::State& state) {
    MadeUpHud hud(true);
    if (!hud.painter) return state.SkipWithError("no GL context");
    hud.painter->draw(hud.ui, kW, kH);
    for (auto _ : state) {
        hud.painter->draw(hud.ui, kW, kH);
        glFinish();
    }
    const auto& s = hud.painter->stats();
    state.counters["calls"] = double(s.drawCalls);
    state.counters["build_us"] = s.buildMicros;
}
BENCHMARK(BM_MadeUpHudMaskedList)->Unit(benchmark::kMicrosecond);

// A focused text field over the HUD, a character typed every frame: editing, measuring the caret
// with the painter's glyphs, and drawing the scrolled text with its caret.
void BM_MadeUpHudTypingIntoAField(benchmark::State& state) {
    MadeUpHud hud;
    if (!hud.painter) return state.SkipWithError("no GL context");
    hud.ui.textMeasure(hud.painter->textMeasure());
    Image* box = hud.image({0, -700}, {800, 120}, Color::white());
    Text* t = hud.text("", {0, 0}, {760, 120}, 48, TextAnchor::MiddleLeft, &box->object());
    t->color({0.1f, 0.1f, 0.1f, 1});
    auto* field = box->object().addComponent<InputField>();
    field->textComponent(t);
    field->characterLimit(60);
    field->activate();
    hud.engine->step(0.f);
    int typed = 0;
    for (auto _ : state) {
        hud.engine->input().text(typed < 60 ? TextEvent::insert("w") : TextEvent::edit(EditKey::Backspace));
        typed = (typed + 1) % 120;
        hud.engine->step(1.f / 60.f);
        hud.painter->draw(hud.ui, kW, kH);
        glFinish();
    }
    hud.ui.textMeasure(nullptr);
    state.counters["build_us"] = hud.painter->stats().buildMicros;
}
BENCHMARK(BM_MadeUpHudTypingIntoAField)->Unit(benchmark::kMicrosecond);

// Only the painter's own work: the draw list walk, layouts and vertices, without waiting for the
// rasteriser.
void BM_MadeUpHudSubmitOnly(benchmark::State& state) {
    MadeUpHud hud;
    if (!hud.painter) return state.SkipWithError("no GL context");
    hud.painter->draw(hud.ui, kW, kH);
    int n = 0;
    for (auto _ : state) {
        hud.painter->draw(hud.ui, kW, kH);
        if (++n % 64 == 0) {
            state.PauseTiming();
            glFinish();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_MadeUpHudSubmitOnly)->Unit(benchmark::kMicrosecond);

// The model's part of it: the draw list the painter walks.
void BM_MadeUpHudDrawListOnly(benchmark::State& state) {
    MadeUpHud hud;
    if (!hud.painter) return state.SkipWithError("no GL context");
    for (auto _ : state) benchmark::DoNotOptimize(hud.ui.drawList());
}
BENCHMARK(BM_MadeUpHudDrawListOnly)->Unit(benchmark::kMicrosecond);

void BM_MadeUpHudCounterEveryFrame(benchmark::State& state) {
    MadeUpHud hud;
    if (!hud.painter) return state.SkipWithError("no GL context");
    int coins = 0;
    for (auto _ : state) {
        hud.counter->text(std::to_string(coins += 7));
        hud.painter->draw(hud.ui, kW, kH);
        glFinish();
    }
    state.counters["cachedTexts"] = double(hud.painter->stats().textLayouts);
    state.counters["build_us"] = hud.painter->stats().buildMicros;
}
BENCHMARK(BM_MadeUpHudCounterEveryFrame)->Unit(benchmark::kMicrosecond);

// Laying out a number not seen before (a coin counter ticking): the cost a changing text adds.
void BM_NewNumberLayout(benchmark::State& state) {
    gl::FontSet fonts(gl::FontFiles::debianDefaults());
    gl::UiAtlas atlas;
    gl::TextLayouter layouter(fonts, atlas);
    gl::TextLayouter::Params p;
    p.pixelSize = 36;
    p.width = 300;
    p.align = 1;
    p.outline = 3;
    int n = 100000;
    for (auto _ : state) benchmark::DoNotOptimize(layouter.layout(std::to_string(n++), p));
    state.counters["cached"] = double(layouter.cachedLayouts());
}
BENCHMARK(BM_NewNumberLayout)->Unit(benchmark::kMicrosecond);

// The real game, its UI only (no 3D view), at three points of a run.
struct RealGame {
    Gl env;
    gl::OffscreenContext context{kW, kH};
    fs::path dir = fs::temp_directory_path() / ("orchard-uigl-bench-" + std::to_string(::getpid()));
    std::unique_ptr<orchard::App> app;
    std::unique_ptr<autoplay::AutoplayBot> bot;
    std::unique_ptr<gl::UiPainter> painter;

    RealGame() {
        Log::setConsole(false);
        if (!context.ok()) return;
        fs::remove_all(dir);
        orchard::CliOptions o;
        o.headless = true;
        o.dataDir = dir.string();
        o.seed = 3;
        std::string error;
        app = orchard::boot(o, error);
        if (!app) return;
        orchard::startGame(*app);
        bot = std::make_unique<autoplay::AutoplayBot>(*app->engine);
        painter = std::make_unique<gl::UiPainter>();
        if (auto borders = app->engine->resources().text("Sprites/sprite_borders"))
            painter->spriteBorders(gl::parseSpriteBorders(*borders));
    }
    ~RealGame() {
        painter.reset();
        bot.reset();
        app.reset();
        fs::remove_all(dir);
    }
    void run(const std::string& script) {
        std::ostringstream out;
        scenario::ScenarioRunner runner(*app->engine, out, &app->stores->preferences, bot.get());
        std::istringstream in(script);
        std::string error;
        runner.run(in, error);
    }
    UiSystem& ui() { return app->engine->system<UiSystem>(); }
};

void drawGame(benchmark::State& state, const char* script) {
    RealGame g;
    if (!g.painter) return state.SkipWithError("no GL context or no game");
    g.run(script);
    g.painter->draw(g.ui(), kW, kH);
    for (auto _ : state) {
        g.painter->draw(g.ui(), kW, kH);
        glFinish();
    }
    const auto& s = g.painter->stats();
    state.counters["graphics"] = double(s.graphics);
    state.counters["calls"] = double(s.drawCalls);
    state.counters["build_us"] = s.buildMicros;
    state.counters["submit_us"] = s.submitMicros;
}

// Start-up: a new painter and its first frame, the loading screen (each glyph and sprite met
// for the first time), with its GL work finished; the two parts are counters.
void BM_PainterStartupToLoadingScreen(benchmark::State& state) {
    RealGame g;
    if (!g.painter) return state.SkipWithError("no GL context or no game");
    g.painter.reset();
    g.run("frames 2\n");
    const auto borders = g.app->engine->resources().text("Sprites/sprite_borders");
    double constructMs = 0, drawMs = 0, buildMs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto painter = std::make_unique<gl::UiPainter>();
        if (borders) painter->spriteBorders(gl::parseSpriteBorders(*borders));
        glFinish();
        const auto t1 = std::chrono::steady_clock::now();
        painter->draw(g.ui(), kW, kH);
        glFinish();
        const auto t2 = std::chrono::steady_clock::now();
        constructMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        drawMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        buildMs += painter->stats().buildMicros / 1000.0;
        state.PauseTiming();
        painter.reset();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["construct_ms"] = benchmark::Counter(constructMs, benchmark::Counter::kAvgIterations);
    state.counters["first_draw_ms"] = benchmark::Counter(drawMs, benchmark::Counter::kAvgIterations);
    // Of which reading sprites, drawing glyphs and making vertices (the rest is GL's).
    state.counters["first_build_ms"] = benchmark::Counter(buildMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PainterStartupToLoadingScreen)->Unit(benchmark::kMillisecond);

// Opening a face at a size not open yet (faces are per size): the Latin face, and the CJK one
// from its 5 MB collection.
void BM_OpenFontFace(benchmark::State& state) {
    gl::FontSet fonts(gl::FontFiles::debianDefaults());
    if (!fonts.ok()) return state.SkipWithError("no fonts");
    const auto kind = state.range(0) ? gl::FaceKind::Cjk : gl::FaceKind::Regular;
    int size = 10;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fonts.face(kind, size));
        size = size >= 200 ? 10 : size + 1;
        fonts.tick();
        fonts.trim(0);
    }
}
BENCHMARK(BM_OpenFontFace)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_GameHomeScreen(benchmark::State& state) { drawGame(state, "wait 3.7\n"); }
BENCHMARK(BM_GameHomeScreen)->Unit(benchmark::kMicrosecond);
void BM_GameRunHud(benchmark::State& state) { drawGame(state, "wait 3.7\npress M_GuideUI.Btn_Start\nwait 2\n"); }
BENCHMARK(BM_GameRunHud)->Unit(benchmark::kMicrosecond);
void BM_GameEndScreen(benchmark::State& state) {
    drawGame(state, "set M_PlayerData.level 6\nwait 3.7\npress M_GuideUI.Btn_Start\nwait 10\n"
                    "press M_ReviveUI.btn_No\nwait 2\n");
}
BENCHMARK(BM_GameEndScreen)->Unit(benchmark::kMicrosecond);
void BM_GameShop(benchmark::State& state) {
    drawGame(state, "set M_PlayerData.coin 123456\nwait 3.7\npress M_IdleUI.Btn_Shop\nwait 0.5\n");
}
BENCHMARK(BM_GameShop)->Unit(benchmark::kMicrosecond);
void BM_GameTaskPanel(benchmark::State& state) {
    drawGame(state, "set M_PlayerData.TaskDoingIndex 3\nset M_PlayerData.TaskDoingCount 2\nwait 3.7\n"
                    "press M_IdleUI.Btn_Task\nwait 0.5\n");
}
BENCHMARK(BM_GameTaskPanel)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
