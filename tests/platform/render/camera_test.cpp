/*
 * Checks which camera is picked as the main one, what a camera sees and where it puts points in
 * the picture, and how camera and light settings react to bad values. The table-driven tests build
 * a fresh engine for each row, so cameras of earlier rows cannot count. The settings test carries
 * one camera through a sequence instead, so its expectations depend on the calls before them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "render_test_support.hpp"

using namespace platform;
using namespace render_test;

// Only enabled cameras on active objects count: the first one tagged MainCamera wins, otherwise
// the first in creation order. In the fourth row the tagged camera at index 1 is inactive, so
// index 0 is expected.
TEST(MainCamera, TaggedFirstThenAnyEnabled) {
    struct Case {
        const char* name;
        // tag and enabled/active state of three cameras, in creation order
        const char* tags[3];
        bool enabled[3];
        bool active[3];
        int expected; // index, -1 for none
    };
    const Case cases[] = {
        {"the tagged one wins over earlier ones", {"Untagged", "MainCamera", "Untagged"}, {true, true, true}, {true, true, true}, 1},
        {"no tag: the first enabled", {"Untagged", "Untagged", "Untagged"}, {false, true, true}, {true, true, true}, 1},
        {"a disabled tagged camera does not count", {"MainCamera", "Untagged", "Untagged"}, {false, true, true}, {true, true, true}, 1},
        {"an inactive tagged camera does not count", {"Untagged", "MainCamera", "Untagged"}, {true, true, true}, {true, false, true}, 0},
        {"two tagged: the first", {"Untagged", "MainCamera", "MainCamera"}, {true, true, true}, {true, true, true}, 1},
        {"none enabled", {"MainCamera", "Untagged", "Untagged"}, {false, false, false}, {true, true, true}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        Camera* cams[3];
        for (int i = 0; i < 3; ++i) {
            // The expected index counts in creation order, so cams[i] has to be the i-th camera
            // made.
            cams[i] = makeCamera(engine, Vec3(0.f), Vec3(0.f), c.tags[i]);
            cams[i]->enabled(c.enabled[i]);
            cams[i]->object().setActive(c.active[i]);
        }
        Camera* main = Camera::main(engine);
        if (c.expected < 0) EXPECT_EQ(main, nullptr);
        else EXPECT_EQ(main, cams[c.expected]);
    }
    Engine empty;
    EXPECT_EQ(Camera::main(empty), nullptr) << "no camera at all";
}

// A box is seen when part of it is in view. At distance 10 the half width is 5.77: the box at x
// 5.5 ends at 5.6 and is in, the one at x 8 starts at 7.5 and is out. Pitched down 30° from height
// 5 and z −10, the view axis meets the ground at z −1.34, inside the 4 by 4 box.
TEST(CameraView, SeesWhatIsInFrontAndInsideTheClipRange) {
    struct Case {
        const char* name;
        Vec3 cameraAt, cameraEuler;
        Bounds box;
        bool seen;
    };
    // Square picture, 60° field of view: at distance d the view is ±d·tan 30° ≈ ±0.577·d wide.
    const Case cases[] = {
        {"straight ahead", {0, 0, 0}, {0, 0, 0}, {{0, 0, 10}, {1, 1, 1}}, true},
        {"behind", {0, 0, 0}, {0, 0, 0}, {{0, 0, -10}, {1, 1, 1}}, false},
        {"nearer than the near clip", {0, 0, 0}, {0, 0, 0}, {{0, 0, 0.1f}, {0.1f, 0.1f, 0.1f}}, false},
        {"beyond the far clip", {0, 0, 0}, {0, 0, 0}, {{0, 0, 1200}, {1, 1, 1}}, false},
        {"off to the right", {0, 0, 0}, {0, 0, 0}, {{8, 0, 10}, {1, 1, 1}}, false},
        {"just inside the right edge", {0, 0, 0}, {0, 0, 0}, {{5.5f, 0, 10}, {0.2f, 0.2f, 0.2f}}, true},
        {"above the top edge", {0, 0, 0}, {0, 0, 0}, {{0, 7, 10}, {1, 1, 1}}, false},
        {"large box straddling the edge", {0, 0, 0}, {0, 0, 0}, {{10, 0, 10}, {10, 1, 1}}, true},
        {"a box around the camera", {0, 0, 0}, {0, 0, 0}, {{0, 0, 0}, {4, 4, 4}}, true},
        {"turned round to face it", {0, 0, 0}, {0, 180, 0}, {{0, 0, -10}, {1, 1, 1}}, true},
        {"turned round away from it", {0, 0, 0}, {0, 180, 0}, {{0, 0, 10}, {1, 1, 1}}, false},
        {"looking down at the road", {0, 5, -10}, {30, 0, 0}, {{0, 0, 0}, {4, 0, 4}}, true},
        {"looking down, far above", {0, 5, -10}, {30, 0, 0}, {{0, 30, 0}, {1, 1, 1}}, false},
        {"turned right sees +x", {0, 0, 0}, {0, 90, 0}, {{10, 0, 0}, {1, 1, 1}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        Camera* cam = makeCamera(engine, c.cameraAt, c.cameraEuler);
        EXPECT_EQ(cam->sees(c.box), c.seen);
        // A unit box has a size vector of length 1.73 and is checked by its centre too. The box 10
        // wide is left out: it is seen from x 5 on, but its centre at x 10 is not.
        if (glm::length(c.box.size) < 2.f) {
            EXPECT_EQ(cam->sees(c.box.center), c.seen) << "a small box's centre agrees";
        }
    }
}

TEST(CameraView, RightIsRightAndUpIsUp) {
    Engine engine;
    Camera* cam = makeCamera(engine, Vec3(0.f));
    const Vec3 centre = cam->worldToViewportPoint({0, 0, 10});
    EXPECT_NEAR(centre.x, 0.5f, 1e-4f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-4f);
    EXPECT_NEAR(centre.z, 10.f, 1e-3f);
    EXPECT_GT(cam->worldToViewportPoint({1, 0, 10}).x, 0.5f) << "+x shows on the right of the picture";
    EXPECT_GT(cam->worldToViewportPoint({0, 1, 10}).y, 0.5f) << "+y shows at the top";
    // The edge of the view at 60°: tan 30° × distance is the viewport border.
    EXPECT_NEAR(cam->worldToViewportPoint({0, 10 * std::tan(glm::radians(30.f)), 10}).y, 1.f, 1e-3f);

    // Depth maps near → −1, far → +1 as the projection promises.
    const Mat4 vp = cam->projectionMatrix() * cam->viewMatrix();
    // The division by w turns clip coordinates into the −1 to +1 range that the checks below
    // compare with.
    auto depth = [&](float z) {
        const Vec4 clip = vp * Vec4(0, 0, z, 1);
        return clip.z / clip.w;
    };
    EXPECT_NEAR(depth(cam->nearClip()), -1.f, 1e-3f);
    EXPECT_NEAR(depth(cam->farClip()), 1.f, 1e-3f);
}

TEST(CameraSettings, AspectFieldOfViewAndClipRange) {
    Engine engine;
    LogCapture log;
    Object* o = engine.createObject("Camera");
    auto* cam = o->addComponent<Camera>();
    EXPECT_EQ(cam->fieldOfView(), 60.f);
    EXPECT_NEAR(cam->aspect(), 540.f / 960.f, 1e-6f) << "the screen's by default";
    engine.system<RenderWorld>().screenSize(1080, 1920);
    EXPECT_NEAR(cam->aspect(), 0.5625f, 1e-6f);
    engine.system<RenderWorld>().screenSize(1920, 1080);
    EXPECT_NEAR(cam->aspect(), 1920.f / 1080.f, 1e-6f);
    engine.system<RenderWorld>().screenSize(0, 100);
    EXPECT_NEAR(cam->aspect(), 1920.f / 1080.f, 1e-6f) << "a zero-sized screen is ignored";
    // A positive aspect overrides the screen's; 0 lifts the override and brings back the last
    // screen size that was accepted.
    cam->aspect(2.f);
    EXPECT_EQ(cam->aspect(), 2.f);
    cam->aspect(0.f);
    EXPECT_NEAR(cam->aspect(), 1920.f / 1080.f, 1e-6f);

    // A wider view sees further to the side (the rampage tween goes 55 ↔ 60).
    cam->aspect(1.f);
    // The box starts at y 5.45. At distance 10 a 55° view reaches 10 · tan 27.5° ≈ 5.21 and misses
    // it, while a 60° view reaches 5.77.
    const Bounds edge{{0, 5.5f, 10}, {0.1f, 0.1f, 0.1f}};
    cam->fieldOfView(55.f);
    EXPECT_FALSE(cam->sees(edge));
    cam->fieldOfView(60.f);
    EXPECT_TRUE(cam->sees(edge));

    // Angles out of range are clamped to 1 or 179, but NaN is ignored, so the 179 from the step
    // before stays.
    cam->fieldOfView(0.f);
    EXPECT_EQ(cam->fieldOfView(), 1.f);
    cam->fieldOfView(500.f);
    EXPECT_EQ(cam->fieldOfView(), 179.f);
    cam->fieldOfView(std::nanf(""));
    EXPECT_EQ(cam->fieldOfView(), 179.f);

    // Clip distances are refused rather than clamped, with a log message: −1 is negative, and a
    // far clip of 0.1 would lie nearer than the near clip at 0.3.
    cam->nearClip(-1.f);
    EXPECT_EQ(cam->nearClip(), 0.3f);
    cam->farClip(0.1f);
    EXPECT_EQ(cam->farClip(), 1000.f);
    EXPECT_TRUE(log.saw({"near clip"}));
    EXPECT_TRUE(log.saw({"far clip"}));
}

TEST(Lights, ShineAlongTheirObjectsForward) {
    Engine engine;
    Object* o = engine.createObject("Sun");
    o->localEulerAngles({90, 0, 0});
    auto* l = o->addComponent<Light>();
    EXPECT_TRUE(near(l->direction(), Vec3(0, -1, 0))) << "pitched down 90° it shines straight down";
    l->intensity(-2.f);
    EXPECT_EQ(l->intensity(), 0.f);
    // Without this count the empty list after deactivation would prove nothing, since the light
    // might never have been listed.
    ASSERT_EQ(engine.system<RenderWorld>().lights().size(), 1u);
    o->setActive(false);
    EXPECT_TRUE(engine.system<RenderWorld>().lights().empty());
}
