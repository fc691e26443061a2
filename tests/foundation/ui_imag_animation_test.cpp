/*
 * Drives a sprite-flipping component by stepping an engine with chosen frame times, then compares
 * the sprite on the image, the index and the time gathered so far. The fixture builds a canvas, an
 * icon with an image and three sprites; a test adds the component, usually through animate(), and
 * then steps. curIndex names the sprite to show next, so after an advance it stands one ahead of
 * the picture. A last test builds the component from a JSON template instead and checks its fields
 * and the logged complaint.
 */
#include "foundation/ui_imag_animation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/resources.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_components.hpp"

using namespace platform;

namespace {

std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
}

// The raw pointers refer to what the engine created; the fixture never deletes them.
struct FlipBook : ::testing::Test {
    Engine engine{EngineOptions{1, {}, {}}};
    Object* canvas = nullptr;
    Object* icon = nullptr;
    Image* image = nullptr;
    std::vector<std::shared_ptr<const Sprite>> frames;

    FlipBook() {
        canvas = engine.createObject("Canvas");
        RectTransform::of(*canvas);
        canvas->addComponent<Canvas>();
        icon = engine.createObject("Icon", canvas);
        RectTransform::of(*icon);
        image = icon->addComponent<Image>();
        // Sizes run 10x20, 20x40, 30x60, so a snapped rectangle tells which sprite it was sized
        // from.
        for (int i = 0; i < 3; ++i) {
            auto s = std::make_shared<Sprite>();
            s->name = "frame" + std::to_string(i);
            s->nativeSize = Vec2(float(10 * (i + 1)), float(20 * (i + 1)));
            frames.push_back(s);
        }
    }
    // One frame first, so no component is left waiting for its start when the engine goes.
    ~FlipBook() override { engine.step(0.f); }
    // The fields are filled in before the next step, because the component's start runs inside a
    // step and should find them set.
    UIImagAnimation* animate(int framerate, bool loop = true) {
        auto* a = icon->addComponent<UIImagAnimation>();
        a->Framerate = framerate;
        a->IsLoop = loop;
        a->sprites = frames;
        return a;
    }
    // The index of the sprite shown, or -1.
    int shown() const {
        // Compares pointers, not names; an image with no sprite yet matches none and gives -1.
        for (int i = 0; i < int(frames.size()); ++i)
            if (image->sprite() == frames[i]) return i;
        return -1;
    }
};

} // namespace

TEST_F(FlipBook, LoopingShowsTheSpritesInOrderOverAndOver) {
    // At 100 per second an advance costs 0.01 s, so 0.01 s is left over per frame; seven frames
    // leave 0.07 s, far from the one-second reset.
    auto* a = animate(100); // one advance per 0.02 s frame
    std::string seen;
    for (int i = 0; i < 7; ++i) {
        engine.step(0.02f);
        // A frame without a sprite would add '/', the character before '0', and fail the
        // comparison.
        seen += char('0' + shown());
    }
    EXPECT_EQ(seen, "0120120");
    EXPECT_EQ(a->curIndex, 1);
}

TEST_F(FlipBook, AtTenFramesPerSecondAndSteadyLongFramesFourAdvanceThenOneResets) {
    // One frame advances at most one sprite, so 0.3 s gathered less 0.1 s spent carries 0.2 s
    // over. Two rounds of five show that the reset clears the time but keeps the index: the sixth
    // frame goes on to sprite 1.
    auto* a = animate(10);
    struct Expect {
        int shown;  // sprite on the image after the frame
        float rate; // curRate after the frame
    };
    // Gathered 0.3, 0.5, 0.7, 0.9 before each 0.1 is taken; then 1.1 is over a second and resets,
    // and the fifth frame shows what the fourth did.
    const Expect pattern[] = {{0, 0.2f}, {1, 0.4f}, {2, 0.6f}, {0, 0.8f}, {0, 0.f},
                              {1, 0.2f}, {2, 0.4f}, {0, 0.6f}, {1, 0.8f}, {1, 0.f}};
    int frame = 0;
    for (const Expect& e : pattern) {
        engine.step(0.3f);
        EXPECT_EQ(shown(), e.shown) << "frame " << frame;
        EXPECT_NEAR(a->curRate, e.rate, 1e-5f) << "frame " << frame;
        ++frame;
    }
}

TEST_F(FlipBook, WithoutLoopItStopsOnTheLastSprite) {
    auto* a = animate(100, false);
    for (int i = 0; i < 10; ++i) engine.step(0.02f);
    EXPECT_EQ(shown(), 2);
    // One past the last sprite marks the end; the index does not wrap without looping.
    EXPECT_EQ(a->curIndex, 3);
    const float rate = a->curRate;
    engine.step(0.02f);
    EXPECT_EQ(a->curRate, rate); // stopped before gathering time
}

TEST_F(FlipBook, AFrameLongerThanASecondAdvancesNothing) {
    auto* a = animate(10);
    engine.step(0.02f); // start; gathers 0.02, not enough
    // A non-zero start makes the 0 below prove a reset: 0.5 + 1.2 = 1.7 s is over the limit.
    a->curRate = 0.5f;
    engine.timeScale(4.f); // one frame of 1.2 s of game time
    engine.step(0.3f);
    EXPECT_FLOAT_EQ(engine.deltaTime(), 1.2f);
    EXPECT_EQ(a->curRate, 0.f);
    EXPECT_EQ(a->curIndex, 0);
    EXPECT_EQ(image->sprite(), nullptr);
}

TEST_F(FlipBook, FramerateZeroNeverAdvances) {
    auto* a = animate(0);
    // Six seconds of game time in all, so a merely late first sprite would show up.
    for (int i = 0; i < 20; ++i) engine.step(0.3f);
    EXPECT_EQ(a->curIndex, 0);
    EXPECT_EQ(image->sprite(), nullptr);
}

TEST_F(FlipBook, SnapResizesToEachSprite) {
    auto* a = animate(100);
    a->IsSetSnap = true;
    engine.step(0.02f);
    // The second step brings frame1, whose 20x40 replaces the size taken from frame0.
    engine.step(0.02f);
    EXPECT_EQ(icon->getComponent<RectTransform>()->sizeDelta(), Vec2(20.f, 40.f));
}

TEST_F(FlipBook, NothingHappensWithoutAnImageOrSprites) {
    // An image set on another object wins over the own one; a missing one finds the own.
    Object* other = engine.createObject("Other", canvas);
    auto* otherImage = other->addComponent<Image>();
    auto* a = animate(100);
    // Set before the first step, so the component has no reason to look for the icon's own image.
    a->mImage = otherImage;
    engine.step(0.02f);
    EXPECT_EQ(otherImage->sprite(), frames[0]);
    EXPECT_EQ(image->sprite(), nullptr);

    // With the list emptied, the picture and the index stay as the last advance left them.
    a->sprites.clear();
    engine.step(0.02f);
    EXPECT_EQ(otherImage->sprite(), frames[0]);
    EXPECT_EQ(a->curIndex, 1);

    // Bare has no Image, so the search for an own one finds nothing and mImage stays unset.
    Object* bare = engine.createObject("Bare", canvas);
    auto* b = bare->addComponent<UIImagAnimation>();
    b->sprites = frames;
    engine.step(0.02f);
    EXPECT_FALSE(b->mImage);
    EXPECT_EQ(b->curIndex, 0);
}

TEST(UIImagAnimationTemplate, FieldsComeFromTheTemplate) {
    Engine engine(EngineOptions{1, {}, {}});
    // Both registrations come before the template is read, since it names component types by
    // string.
    registerUiComponents(engine.resources().registry());
    registerUIImagAnimation(engine.resources().registry());
    lines().clear();
    Log::setSink([](LogLevel, std::string_view m) { lines().emplace_back(m); });
    // The engine has no asset folder, so "Sprites/Missing" cannot load and the sprite list ends up
    // empty. mImage names a child that appears later in the text, and must still resolve to that
    // child's Image.
    Object* root = engine.resources().instantiateJson(R"({"name": "Coin", "components": [
        {"type": "RectTransform"}, {"type": "Image"},
        {"type": "UIImagAnimation", "Framerate": 24, "IsLoop": false, "IsSetSnap": true, "AtlasName": "coins",
         "sprites": ["Sprites/Missing"], "mImage": "Glow"}],
      "children": [{"name": "Glow", "components": [{"type": "Image"}]}]})",
                                                      "Prefabs/UI/Coin");
    Log::setSink(nullptr);
    engine.step(0.f);
    ASSERT_NE(root, nullptr);
    auto* a = root->getComponent<UIImagAnimation>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Framerate, 24);
    EXPECT_FALSE(a->IsLoop);
    EXPECT_TRUE(a->IsSetSnap);
    EXPECT_EQ(a->AtlasName, "coins");
    EXPECT_TRUE(a->sprites.empty());
    EXPECT_EQ(a->mImage.get(), root->find("Glow")->getComponent<Image>());
    bool named = false;
    // Position 0 means the line must begin with the template path; other lines may be logged
    // beside it.
    for (auto& l : lines()) named = named || l.find("Prefabs/UI/Coin: UIImagAnimation on 'Coin': field 'sprites'") == 0;
    EXPECT_TRUE(named);
}
