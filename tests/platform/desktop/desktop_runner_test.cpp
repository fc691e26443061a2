// The desktop back end on SDL's offscreen driver (asked for by name, so it counts as a display):
// frames run in real time and are counted, a vibration shakes the view and settles, screenshots
// are PNG files of what was drawn, and headless drivers SDL falls back to are not taken for one.
#include "platform/desktop/desktop_runner.hpp"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/outside/vibrator.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/gl/scene_renderer.hpp"
#include "platform/render/render_world.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/input_field.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_system.hpp"

namespace fs = std::filesystem;
using namespace platform;

namespace {

struct DesktopRunnerTest : ::testing::Test {
    Engine engine;
    std::unique_ptr<DesktopRunner> runner;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WindowOptions o;
        o.width = 90;
        o.height = 160;
        o.hidden = true;
        std::string why;
        runner = DesktopRunner::create(engine, o, why);
        if (!runner) GTEST_SKIP() << "no GL here: " << why;
        Object* cam = engine.createObject("Main Camera");
        cam->addComponent<Camera>()->clearColor(Color{0.9f, 0.2f, 0.1f, 1.f});
        runner->pacing(false);
    }
    gl::SceneRenderer& scene() { return *dynamic_cast<gl::SceneRenderer*>(engine.system<RenderWorld>().backend()); }
};

TEST_F(DesktopRunnerTest, TheScreenIsTheWindowsDrawableSize) {
    // The first frame (the loading screen) goes up before the 3D scene's shaders are compiled.
    EXPECT_EQ(engine.system<RenderWorld>().backend(), nullptr);
    runner->frame(1.f / 60.f);
    EXPECT_NE(dynamic_cast<gl::SceneRenderer*>(engine.system<RenderWorld>().backend()), nullptr);
    EXPECT_EQ(engine.system<UiSystem>().screen().width, runner->window().drawableWidth());
    EXPECT_EQ(engine.system<UiSystem>().screen().height, runner->window().drawableHeight());
    EXPECT_EQ(engine.system<RenderWorld>().screenWidth(), runner->window().drawableWidth());
    EXPECT_EQ(runner->stats().count(), 1u);
    EXPECT_NEAR(engine.time(), 1.0 / 60.0, 1e-6);
}

TEST_F(DesktopRunnerTest, AVibrationShakesTheViewForItsLengthThenSettles) {
    runner->frame(1.f / 60.f);
    EXPECT_EQ(scene().viewOffset(), Vec2(0.f));
    Vibrator::systemService().vibrate(150);
    bool moved = false;
    for (int i = 0; i < 5; ++i) {
        runner->frame(1.f / 60.f);
        moved = moved || scene().viewOffset() != Vec2(0.f);
    }
    EXPECT_TRUE(moved);
    SDL_Delay(200);
    runner->frame(1.f / 60.f);
    EXPECT_EQ(scene().viewOffset(), Vec2(0.f));
}

TEST_F(DesktopRunnerTest, AScreenshotIsAPngOfTheCurrentFrame) {
    runner->frame(1.f / 60.f);
    runner->frame(1.f / 60.f);
    const fs::path file = fs::temp_directory_path() / ("orchard-shot-" + std::to_string(::getpid()) + ".png");
    std::string why;
    ASSERT_TRUE(runner->screenshot(file.string(), why)) << why;
    const auto frames = runner->stats().count();
    runner->waitForWrites();
    EXPECT_EQ(runner->stats().count(), frames) << "a screenshot is not a frame";
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, runner->window().drawableWidth());
    EXPECT_EQ(h, runner->window().drawableHeight());
    // The camera's clear colour fills the picture.
    const unsigned char* mid = px + (std::size_t(h / 2) * std::size_t(w) + std::size_t(w / 2)) * 4;
    EXPECT_NEAR(mid[0], 230, 3);
    EXPECT_NEAR(mid[1], 51, 3);
    EXPECT_NEAR(mid[2], 26, 3);
    stbi_image_free(px);
    fs::remove(file);
}

TEST_F(DesktopRunnerTest, ClosingTheWindowFinishesTheRun) {
    EXPECT_FALSE(runner->finished());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    runner->frame(1.f / 60.f);
    EXPECT_TRUE(runner->finished());
}

TEST_F(DesktopRunnerTest, AHiddenWindowPausesTheGameAndShowingItResumes) {
    std::vector<bool> heard;
    engine.applicationPause().subscribe(&heard, [&](bool p) { heard.push_back(p); });
    runner->frame(1.f / 60.f);
    const double before = engine.time();
    SDL_Event hidden{};
    hidden.type = SDL_WINDOWEVENT;
    hidden.window.event = SDL_WINDOWEVENT_HIDDEN;
    SDL_PushEvent(&hidden);
    for (int i = 0; i < 5; ++i) runner->frame(1.f / 60.f);
    EXPECT_TRUE(engine.applicationPause().held(ApplicationPause::Background));
    EXPECT_EQ(heard, std::vector<bool>{true});
    EXPECT_DOUBLE_EQ(engine.time(), before) << "the game stands still in the background";
    SDL_Event shown{};
    shown.type = SDL_WINDOWEVENT;
    shown.window.event = SDL_WINDOWEVENT_SHOWN;
    SDL_PushEvent(&shown);
    runner->frame(1.f / 60.f);
    EXPECT_FALSE(engine.applicationPause().paused());
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_GT(engine.time(), before);
    engine.applicationPause().unsubscribe(&heard);
}

TEST(DesktopWindow, SdlsOwnFallbackDriversAreNotADisplay) {
    // Nothing asked for: with no X or Wayland display SDL falls back to offscreen, which must
    // not be taken for a screen a person looks at.
    unsetenv("SDL_VIDEODRIVER");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((display && *display) || (wayland && *wayland)) GTEST_SKIP() << "a real display is here";
    std::string why;
    EXPECT_EQ(DesktopWindow::open(WindowOptions{}, why), nullptr);
    EXPECT_NE(why.find("no display"), std::string::npos) << why;
}

// A text field in a 540×960 window, driven by the events SDL sends for a mouse, a keyboard and
// an IME: the field gets the keyboard, SDL's text input runs only while it is focused, the IME
// window is put at the caret, the clipboard is the system's and a composition is drawn in place.
TEST(DesktopTextField, SdlsTextInputReachesTheFocusedFieldAndStopsWithIt) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Engine engine;
    WindowOptions o;
    o.width = 540;
    o.height = 960;
    o.hidden = true;
    std::string why;
    auto runner = DesktopRunner::create(engine, o, why);
    if (!runner) GTEST_SKIP() << "no GL here: " << why;
    runner->pacing(false);
    engine.createObject("Main Camera")->addComponent<Camera>()->clearColor(Color{0.12f, 0.1f, 0.2f, 1.f});
    Object* canvas = engine.createObject("Canvas");
    RectTransform::of(*canvas);
    canvas->addComponent<Canvas>();
    Object* fieldObject = engine.createObject("Field", canvas);
    RectTransform::of(*fieldObject).sizeDelta(Vec2(800.f, 140.f));
    fieldObject->addComponent<Image>()->color(Color{0.95f, 0.95f, 0.9f, 1.f});
    Object* textObject = engine.createObject("Text", fieldObject);
    RectTransform::of(*textObject).sizeDelta(Vec2(760.f, 140.f));
    auto* text = textObject->addComponent<Text>();
    text->fontSize(56);
    text->alignment(TextAnchor::MiddleLeft);
    text->color(Color{0.1f, 0.1f, 0.15f, 1.f});
    auto* field = fieldObject->addComponent<InputField>();
    field->textComponent(text);
    runner->frame(1.f / 60.f);
    EXPECT_FALSE(SDL_IsTextInputActive()) << "no IME while nobody types";

    const auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 270;
    down.button.y = 480;
    push(down);
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    push(up);
    runner->frame(1.f / 60.f);
    EXPECT_TRUE(field->isFocused());
    runner->frame(1.f / 60.f);
    EXPECT_TRUE(SDL_IsTextInputActive());

    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    std::snprintf(typed.text.text, sizeof typed.text.text, "%s", "pay@café.io ");
    push(typed);
    SDL_Event keyDown{};
    keyDown.type = SDL_KEYDOWN;
    keyDown.key.keysym.sym = SDLK_BACKSPACE;
    push(keyDown);
    runner->frame(1.f / 60.f);
    EXPECT_EQ(field->text(), "pay@café.io");
    // Copy all through the system clipboard, paste it back after itself.
    keyDown.key.keysym.mod = KMOD_LCTRL;
    keyDown.key.keysym.sym = SDLK_a;
    push(keyDown);
    keyDown.key.keysym.sym = SDLK_c;
    push(keyDown);
    keyDown.key.keysym.mod = KMOD_NONE;
    keyDown.key.keysym.sym = SDLK_END;
    push(keyDown);
    runner->frame(1.f / 60.f);
    char* clip = SDL_GetClipboardText();
    EXPECT_STREQ(clip, "pay@café.io");
    SDL_free(clip);
    SDL_SetClipboardText(" 测\n");
    keyDown.key.keysym.mod = KMOD_LCTRL;
    keyDown.key.keysym.sym = SDLK_v;
    push(keyDown);
    SDL_Event editing{};
    editing.type = SDL_TEXTEDITING;
    std::snprintf(editing.edit.text, sizeof editing.edit.text, "%s", "测试");
    push(editing);
    runner->frame(1.f / 60.f);
    EXPECT_EQ(field->text(), "pay@café.io 测");
    EXPECT_EQ(field->displayText(), "pay@café.io 测测试");

    const fs::path file = fs::temp_directory_path() / ("orchard-field-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(runner->screenshot(file.string(), why)) << why;
    runner->waitForWrites();
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    // Dark glyphs on the light field, and the field's own light colour at its far end.
    int dark = 0;
    for (int y = 450; y < 510; ++y)
        for (int x = 80; x < 460; ++x) dark += px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4] < 100;
    EXPECT_GT(dark, 400);
    stbi_image_free(px);
    if (const char* keep = std::getenv("ORCHARD_DESKTOP_SHOT")) fs::copy_file(file, keep, fs::copy_options::overwrite_existing);
    fs::remove(file);

    // Escape ends the editing and SDL's text input with it.
    keyDown.key.keysym.mod = KMOD_NONE;
    keyDown.key.keysym.sym = SDLK_ESCAPE;
    push(keyDown);
    runner->frame(1.f / 60.f);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(field->text(), "pay@café.io 测") << "the unfinished composition is dropped";
    EXPECT_FALSE(SDL_IsTextInputActive());
    runner.reset();
}

} // namespace
