/*
 * Checks that setting a 3D anchored position moves a UI rectangle and carries z through, and that
 * an object without a rectangle stays put while one log line names it.
 */
#include "foundation/ui_extension.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/rect_transform.hpp"

using namespace platform;

namespace {
// A static list, because the log sink below is a lambda without captures and can still reach it by
// name.
std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
}
} // namespace

TEST(UIExtension, SetAnchoredPosition3DPlacesTheRectangleAndKeepsZ) {
    Engine engine(EngineOptions{1, {}, {}});
    Object* canvas = engine.createObject("Canvas");
    RectTransform::of(*canvas);
    canvas->addComponent<Canvas>();
    Object* badge = engine.createObject("Badge", canvas);
    auto& rt = RectTransform::of(*badge);
    rt.anchorMin(Vec2(1.f));
    rt.anchorMax(Vec2(1.f));

    // Local position counts from the canvas centre: 540 - 100 = 440 and 960 - 60 = 900, with z
    // passed on unchanged.
    UIExtension::SetAnchoredPosition3D(*badge, Vec3(-100.f, -60.f, 12.f));
    EXPECT_EQ(rt.anchoredPosition3D(), Vec3(-100.f, -60.f, 12.f));
    // Anchored to the top-right corner of the 1080×1920 canvas.
    EXPECT_EQ(badge->localPosition(), Vec3(440.f, 900.f, 12.f));

    UIExtension::SetAnchoredPosition3D(rt, Vec3(0.f));
    EXPECT_EQ(badge->localPosition(), Vec3(540.f, 960.f, 0.f));

    // Not a UI element: nothing moves, the log says why.
    lines().clear();
    Log::setSink([](LogLevel, std::string_view m) { lines().emplace_back(m); });
    Object* cube = engine.createObject("Cube");
    cube->localPosition(Vec3(1.f, 2.f, 3.f));
    UIExtension::SetAnchoredPosition3D(*cube, Vec3(9.f));
    // Detached before the step, so whatever that step logs stays out of the count.
    Log::setSink(nullptr);
    EXPECT_EQ(cube->localPosition(), Vec3(1.f, 2.f, 3.f));
    EXPECT_EQ(cube->getComponent<RectTransform>(), nullptr);
    engine.step(0.f); // nothing left waiting for its start when the engine goes
    // ASSERT ends the test on an empty list, where lines()[0] would be out of range.
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_NE(lines()[0].find("'Cube' is not a UI element"), std::string::npos);
}
