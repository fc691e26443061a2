// The 3D renderer drawn into a hidden context and read back: where things land, how they are lit,
// blended, fogged, batched and culled.
#include "platform/render/gl/scene_renderer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/render/render.hpp"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Small and square: each frame is read back whole, and both axes have the same scale in pixels.
constexpr int W = 96, H = 96;

struct Rgb {
    int r, g, b;
    // Whole-number brightness with weights adding up to 10, so white gives 2550 and a grey of 100
    // gives 1000. Use it to compare two pixels, not as a 0 to 255 level.
    int luma() const { return r * 3 + g * 6 + b; }
};

// Lets the failure messages below print a pixel as numbers.
std::ostream& operator<<(std::ostream& o, const Rgb& c) { return o << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

// Turns a 0 to 1 channel into the byte expected in the frame, rounding to nearest: 0.35 * 255 =
// 89.25 gives 89. Values out of range are clamped first.
int byte(float v) { return int(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

::testing::AssertionResult close(const Rgb& got, const Color& want, int tolerance = 3) {
    // Each channel is compared on its own, in steps of 1/255, so the default tolerance of 3
    // absorbs rounding in the shader and the blend but not a wrong colour.
    const Rgb w{byte(want.r), byte(want.g), byte(want.b)};
    if (std::abs(got.r - w.r) <= tolerance && std::abs(got.g - w.g) <= tolerance && std::abs(got.b - w.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << ", want " << w;
}

// Runs a whole Engine with a SceneRenderer as the backend of its RenderWorld. A test adds cameras,
// lights and meshes, calls frame() to step the engine and copy the picture into pixels, then
// probes that copy with at(), atWorld() or centre(). The probes see the last frame() only, so a
// change to the scene shows up after the next one.
class SceneDrawing : public ::testing::Test {
protected:
    // The context goes last: the engine (and the renderer it holds) must go while it is current.
    gl::OffscreenContext context{W, H};
    std::unique_ptr<Engine> engine;
    // Not owned: the render world takes the renderer in SetUp, and this pointer is good until
    // TearDown drops the engine.
    gl::SceneRenderer* renderer = nullptr;
    Camera* camera = nullptr;
    std::vector<std::uint8_t> pixels;

    void SetUp() override {
        // Leaves the engine null on a skip. TearDown still runs then, and resetting an empty
        // pointer does no harm.
        if (!context.ok()) GTEST_SKIP() << "no GL context on this machine";
        engine = std::make_unique<Engine>();
        world().screenSize(W, H);
        auto r = std::make_unique<gl::SceneRenderer>();
        ASSERT_TRUE(r->ok());
        // The raw pointer has to be taken before the move below, which empties r.
        renderer = r.get();
        world().setBackend(std::move(r));
        camera = addCamera(Vec3(0.f), Color::black());
    }
    // Ends the engine here, while the context member still exists, so the renderer can release its
    // GL objects in a live context.
    void TearDown() override { engine.reset(); }

    RenderWorld& world() { return engine->system<RenderWorld>(); }

    // The default tag makes this the main camera, whose colour clears the picture. A test that
    // adds a second camera passes another tag.
    Camera* addCamera(Vec3 at, Color clear, const char* tag = "MainCamera") {
        Object* o = engine->createObject("Camera");
        o->tag(tag);
        o->localPosition(at);
        auto* c = o->addComponent<Camera>();
        c->clearColor(clear);
        c->nearClip(0.3f);
        c->farClip(200.f);
        return c;
    }
    // With no rotation the light travels along +z, the way the camera looks, so it lights the
    // faces turned to the camera.
    Light* addLight(Vec3 euler, float intensity = 1.f) {
        Object* o = engine->createObject("Light");
        o->localEulerAngles(euler);
        auto* l = o->addComponent<Light>();
        l->intensity(intensity);
        return l;
    }
    // The queue is given apart from the shader name: tests of blended surfaces pass
    // transparentQueue along with a blended shader.
    static std::shared_ptr<Material> material(const char* shader, Color c, int queue = Material::geometryQueue) {
        auto m = std::make_shared<Material>(shader);
        m->color(c);
        m->renderQueue(queue);
        return m;
    }
    // Makes an object with one mesh on it. The object is reached again through the returned
    // component, as the tests do to move or destroy it.
    MeshRenderer* add(const char* mesh, Vec3 at, std::shared_ptr<Material> m, Vec3 scale = Vec3(1.f),
                      Vec3 euler = Vec3(0.f)) {
        Object* o = engine->createObject(mesh);
        o->localPosition(at);
        o->localScale(scale);
        o->localEulerAngles(euler);
        auto* r = o->addComponent<MeshRenderer>(mesh);
        r->sharedMaterial(std::move(m));
        return r;
    }

    void frame() {
        // One fixed step of 0.02 s runs the engine and draws the scene. glFinish then waits for
        // the drawing to be complete before the pixels are copied.
        engine->step(0.02f);
        glFinish();
        pixels = gl::readPixels(W, H);
    }
    // x from the left, y from the top.
    Rgb at(int x, int y) const {
        // Rows are W pixels of 4 bytes, top row first: at(2, 1) starts at byte (96 + 2) * 4 = 392.
        // Nothing checks the range, so x and y must lie inside the picture.
        const std::uint8_t* p = &pixels[(std::size_t(y) * W + std::size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    // The pixel where a world point lands.
    Rgb atWorld(Vec3 p) const {
        // Viewport coordinates run from 0 to 1 with y going up, so y is flipped to count rows from
        // the top: v.y = 0.75 gives row 24 of 96. A point outside the view is clamped and reads an
        // edge pixel.
        const Vec3 v = camera->worldToViewportPoint(p);
        return at(std::clamp(int(v.x * W), 0, W - 1), std::clamp(int((1.f - v.y) * H), 0, H - 1));
    }
    Rgb centre() const { return at(W / 2, H / 2); }
};

// --- where things land ----------------------------------------------------------------------------

TEST_F(SceneDrawing, EveryPrimitiveLandsWhereTheCameraProjectsItInItsColour) {
    struct Case {
        const char* mesh;
        Vec3 scale;
        Vec3 euler; // turned to face the camera where the shape is flat
    };
    // The flat plane is turned by -90 and by +90 degrees about x, so both of its sides face the
    // camera once and both must show.
    const Case cases[] = {
        {"cube", Vec3(1.f), Vec3(0.f)},          {"sphere", Vec3(1.f), Vec3(0.f)},
        {"cylinder", Vec3(1.f), Vec3(0.f)},      {"capsule", Vec3(1.f), Vec3(0.f)},
        {"cone", Vec3(1.f), Vec3(0.f)},          {"plane", Vec3(0.1f), Vec3(-90.f, 0.f, 0.f)},
        {"quad", Vec3(1.f), Vec3(0.f)},          {"plane", Vec3(0.1f), Vec3(90.f, 0.f, 0.f)}, // its back
    };
    const Color colour{0.9f, 0.35f, 0.1f, 1.f};
    // Up and to the right of the view's centre, which stays clear.
    const Vec3 place(1.3f, 0.9f, 7.f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mesh);
        auto* r = add(c.mesh, place, material("Unlit/Color", colour), c.scale, c.euler);
        frame();
        EXPECT_TRUE(close(atWorld(place), colour));
        EXPECT_TRUE(close(centre(), Color::black()));
        // The top right of the picture is where it went: not mirrored either way.
        const Vec3 v = camera->worldToViewportPoint(place);
        // These two check the projection itself. With the colour found at atWorld(place), they tie
        // the drawn shape to the right and upper half of the picture.
        EXPECT_GT(v.x, 0.5f);
        EXPECT_GT(v.y, 0.5f);
        EXPECT_EQ(renderer->lastStats().instances, 1);
        // Removed before the next case, or the next frame would count two instances and the shapes
        // would cover each other.
        engine->destroy(&r->object());
    }
}

TEST_F(SceneDrawing, ClearsToTheMainCamerasColourAndLaterCamerasDrawOnTop) {
    frame();
    EXPECT_TRUE(close(centre(), Color::black()));

    // A second camera, drawn later, sees a green cube where the first sees a red one behind it.
    add("cube", Vec3(0, 0, 10), material("Unlit/Color", {1, 0, 0, 1}), Vec3(4.f));
    // Stands 100 units aside, out of the first camera's sight. Its front face has half width 0.25
    // at distance 3.75, a ratio of about 0.07, against 2 at 8, or 0.25, for the red cube. So the
    // red one reaches well past it on the picture.
    add("cube", Vec3(100, 0, 4), material("Unlit/Color", {0, 1, 0, 1}), Vec3(0.5f));
    Camera* top = addCamera(Vec3(100, 0, 0), {0, 0, 1, 1}, "Untagged");
    // A higher depth draws later, so this camera comes after the main one. Its own clear colour is
    // blue, which must not appear anywhere that is probed.
    top->depth(1.f);
    frame();
    EXPECT_TRUE(close(centre(), {0, 1, 0, 1})) << "the later camera clears depth, not colour";
    EXPECT_TRUE(close(at(W / 2 - 14, H / 2), {1, 0, 0, 1})) << "the first camera's picture shows around it";
    EXPECT_TRUE(close(at(2, 2), Color::black())) << "cleared once, with the main camera's colour";
}

TEST_F(SceneDrawing, ViewOffsetMovesThePicture) {
    add("cube", Vec3(0, 0, 10), material("Unlit/Color", {1, 1, 1, 1}), Vec3(0.6f));
    auto box = [&] {
        // The limits start inside out, so a frame with no bright pixel returns maxX -1 below minX
        // 96. The ASSERT_GE on the first box catches that, since two empty boxes would say nothing
        // about movement.
        int minX = W, maxX = -1, minY = H, maxY = -1;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (at(x, y).r > 128) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
        return std::array<int, 4>{minX, maxX, minY, maxY};
    };
    frame();
    const auto still = box();
    ASSERT_GE(still[1], still[0]);
    // The offset is in pixels with y up, while box() counts rows down from the top: +6 therefore
    // takes 6 off both row limits.
    renderer->viewOffset(Vec2(10.f, 6.f));
    frame();
    const auto moved = box();
    EXPECT_EQ(moved[0], still[0] + 10);
    EXPECT_EQ(moved[1], still[1] + 10);
    EXPECT_EQ(moved[2], still[2] - 6) << "up the picture";
    EXPECT_EQ(moved[3], still[3] - 6);
    renderer->viewOffset(Vec2(0.f));
    frame();
    // Setting the offset back to zero must give the very same box, so offsets replace each other
    // and do not add up.
    EXPECT_EQ(box(), still);
}

// --- light, fog, textures -------------------------------------------------------------------------

TEST_F(SceneDrawing, TheLitSideIsBrighterThanTheShadedSide) {
    // Light travelling to +x: it comes from the left of the picture.
    addLight(Vec3(0, 90, 0));
    add("sphere", Vec3(0, 0, 6), material("Standard", {0.8f, 0.8f, 0.8f, 1}), Vec3(3.f));
    frame();
    const Rgb left = at(W / 2 - 18, H / 2), right = at(W / 2 + 18, H / 2);
    // The 300 is on the luma scale, where it equals 30 grey levels: greys of 120 and 80 give 1200
    // and 800 and would pass.
    EXPECT_GT(left.luma(), right.luma() + 300) << left << " against " << right;
    EXPECT_GT(right.luma(), 0) << "ambient light keeps the shaded side from going black";
}

TEST_F(SceneDrawing, FacesTowardsALightBehindTheCameraAreLitMirroredOrNot) {
    // A wrong front-face rule shows the far, inside faces: they face away from the light.
    addLight(Vec3(0.f), 1.f);
    // Kept low so that ambient light alone cannot bring a face near the 110 asked for below; that
    // takes the light itself.
    world().ambientColor({0.1f, 0.1f, 0.1f, 1});
    struct Case {
        const char* mesh;
        Vec3 scale;
    };
    // A negative scale on one axis mirrors the mesh and reverses its winding on screen. The
    // renderer has to turn its front-face rule round for those, on x as well as on z, or culling
    // would remove the near faces.
    const Case cases[] = {{"cube", Vec3(2.f)}, {"cube", Vec3(-2.f, 2.f, 2.f)}, {"cylinder", Vec3(2.f)},
                          {"sphere", Vec3(2.f)}, {"cone", Vec3(2.f, 2.f, -2.f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mesh) + " scale x " + std::to_string(c.scale.x));
        auto* r = add(c.mesh, Vec3(0, 0, 6), material("Standard", {0.5f, 0.5f, 0.5f, 1}), c.scale);
        frame();
        EXPECT_GT(centre().r, 110) << centre();
        engine->destroy(&r->object());
    }
}

TEST_F(SceneDrawing, EmissionShinesWithoutLightAndModelsShowTheirBox) {
    // With black ambient, no light and a black base colour, emission is the one thing left that
    // can colour the sphere.
    world().ambientColor(Color::black());
    auto glowing = material("Standard", Color::black());
    glowing->setColor("_EmissionColor", {0.8f, 0.2f, 0.f, 1});
    add("sphere", Vec3(-1.5f, 0, 8), glowing);
    // A model file has no geometry here yet: it stands as its box, 2 across.
    auto* model = engine->createObject("Model");
    model->localPosition({1.5f, 0, 8});
    // The box spans x 0.5 to 2.5, y -1 to 1 and z 7 to 9. The probe at (2.3, 0.8, 7) lies on its
    // front face, while a unit cube there would end at x 2 and y 0.5.
    model->addComponent<MeshRenderer>("Models/crate", Bounds{Vec3(0.f), Vec3(2.f)})
        ->sharedMaterial(material("Unlit/Color", {0, 0, 1, 1}));
    frame();
    EXPECT_TRUE(close(atWorld({-1.5f, 0, 7.5f}), {0.8f, 0.2f, 0, 1}, 25)) << "no light at all, yet it shows";
    EXPECT_TRUE(close(atWorld({1.5f + 0.8f, 0.8f, 7}), {0, 0, 1, 1})) << "beyond a unit cube, inside the box";
}

TEST_F(SceneDrawing, FogTintsDistantObjects) {
    Fog fog;
    fog.enabled = true;
    fog.color = {0, 0, 1, 1};
    // Fog grows evenly from none at 10 units to full at 80. The near cube's face, under 5 units
    // away, gets none of it.
    fog.start = 10.f;
    fog.end = 80.f;
    camera->fog(fog);
    add("cube", Vec3(-1, 0, 5), material("Unlit/Color", {1, 1, 1, 1}), Vec3(0.5f));
    add("cube", Vec3(6, 0, 60), material("Unlit/Color", {1, 1, 1, 1}), Vec3(3.f));
    frame();
    EXPECT_TRUE(close(atWorld({-1, 0, 4.75f}), {1, 1, 1, 1})) << "before the fog starts";
    const Rgb far = atWorld({6, 0, 58.5f});
    // About (58.8 - 10) / 70 of the way to the fog colour.
    EXPECT_NEAR(far.r, 255 * (1 - 48.8 / 70), 10) << far;
    EXPECT_EQ(far.b, 255);

    fog.enabled = false;
    // The camera is given the settings again with fog off, and the far cube must come back plain
    // white: nothing of the fog may linger from the frame before.
    camera->fog(fog);
    frame();
    EXPECT_TRUE(close(atWorld({6, 0, 58.5f}), {1, 1, 1, 1}));
}

// Adds a striped picture on disk to the scene fixture, for materials that load their texture by
// file name.
class TexturedDrawing : public SceneDrawing {
protected:
    std::string file = (fs::temp_directory_path() / "orchard_scene_renderer_stripes.png").string();
    // Left half red, right half blue.
    void SetUp() override {
        SceneDrawing::SetUp();
        // GTEST_SKIP in the base SetUp returns from that function only, so the skip has to be
        // asked about here before going on.
        if (IsSkipped()) return;
        std::vector<std::uint8_t> px(16 * 16 * 4);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                std::uint8_t* p = &px[std::size_t(y * 16 + x) * 4];
                // The halves differ in red and blue, so a probe can tell them apart; the constant
                // green of 128 is there to show the material colour being multiplied in.
                p[0] = x < 8 ? 255 : 0;
                p[1] = 128;
                p[2] = x < 8 ? 0 : 255;
                p[3] = 255;
            }
        ASSERT_TRUE(gl::writePng(file, 16, 16, px));
    }
    void TearDown() override {
        SceneDrawing::TearDown();
        // Removing a file that was never written only returns false, so this also suits a skipped
        // test.
        fs::remove(file);
    }
    std::shared_ptr<Material> textured(Color c) {
        auto m = material("Unlit/Texture", c);
        auto t = std::make_shared<Texture>();
        t->name = "stripes";
        t->file = file;
        m->mainTexture(t);
        return m;
    }
};

TEST_F(TexturedDrawing, TheTextureIsMultipliedByTheColour) {
    add("cube", Vec3(0, 0, 5), textured({1, 0.5f, 1, 1}), Vec3(3.f));
    frame();
    // The cube's face shows both halves of the texture, each times the colour.
    const Rgb a = at(W / 2 - 12, H / 2), b = at(W / 2 + 12, H / 2);
    // Sorted by which pixel is redder, so the test does not depend on which way round the cube's
    // face carries the texture. Green comes to 128 / 255 * 0.5, about 0.25, in both halves.
    const Rgb red = a.r > b.r ? a : b, blue = a.r > b.r ? b : a;
    EXPECT_TRUE(close(red, {1, 0.25f, 0, 1}, 6));
    EXPECT_TRUE(close(blue, {0, 0.25f, 1, 1}, 6));
}

TEST_F(TexturedDrawing, AWorldMappedTextureStaysPutWhenTheObjectMoves) {
    // One repeat every 4 units: world x in [0, 2) is the red half, [-2, 0) the blue one.
    auto* r = add("quad", Vec3(0, 0, 8), textured(Color::white()), Vec3(4.f));
    // The texture coordinate is world x times 0.25. At x = 1 that is 0.25, texel 4 of 16, which is
    // red; at x = -1 it is -0.25, which repeats as 0.75, texel 12, blue.
    r->object().addComponent<TextureMapper>(0.25f);
    frame();
    EXPECT_GT(atWorld({1, 0, 8}).r, 200);
    EXPECT_GT(atWorld({-1, 0, 8}).b, 200);
    r->object().localPosition({1, 0, 8});
    frame();
    EXPECT_GT(atWorld({1, 0, 8}).r, 200) << "the pattern belongs to the place, not the object";
    // This point tells the two mappings apart. By place, 2.5 * 0.25 = 0.625 falls in the blue
    // half; a pattern carried along with the quad would show red, 1.5 units right of its centre.
    EXPECT_GT(atWorld({2.5f, 0, 8}).b, 200);
}

// --- blending and particles -----------------------------------------------------------------------

TEST_F(SceneDrawing, BlendedSurfacesGoOverOpaqueOnesFarthestFirst) {
    // Made nearest first, so drawing them in the order made would be wrong.
    add("quad", Vec3(0, 0, 6), material("Unlit/Transparent", {0, 0, 1, 0.5f}, Material::transparentQueue), Vec3(2.f));
    add("quad", Vec3(0, 0, 8), material("Unlit/Transparent", {0, 1, 0, 0.5f}, Material::transparentQueue), Vec3(2.f));
    add("cube", Vec3(0, 0, 10), material("Unlit/Color", {1, 0, 0, 1}), Vec3(2.f));
    frame();
    // red, then green over it, then blue over both.
    EXPECT_TRUE(close(centre(), {0.25f, 0.25f, 0.5f, 1}));
    EXPECT_EQ(renderer->lastStats().drawCalls, 2) << "the two blended quads are one group and follow each other";
    // Offset 3 is the alpha byte. Blending at half alpha must not leave the frame itself partly
    // transparent.
    EXPECT_EQ(pixels[(std::size_t(H / 2) * W + W / 2) * 4 + 3], 255) << "the picture stays opaque";
}

TEST_F(SceneDrawing, BlendedSurfacesBehindOpaqueOnesAreHidden) {
    add("quad", Vec3(0, 0, 12), material("Unlit/Transparent", {0, 1, 0, 0.8f}, Material::transparentQueue), Vec3(5.f));
    add("cube", Vec3(0, 0, 8), material("Unlit/Color", {1, 0, 0, 1}), Vec3(1.f));
    frame();
    EXPECT_TRUE(close(centre(), {1, 0, 0, 1}));
    // Beside the cube the quad shows over the black clear colour, 0.8 of its green. This proves
    // that it was drawn at all, and that depth hides it only behind the cube.
    EXPECT_TRUE(close(at(W / 2 + 12, H / 2), {0, 0.8f, 0, 1}));
}

TEST_F(SceneDrawing, AdditiveSurfacesAddTheirColourTimesTheTint) {
    camera->clearColor({0.2f, 0.2f, 0.2f, 1});
    auto m = material("Particles/Additive", {1, 0.5f, 0.5f, 1});
    m->setColor("_TintColor", {0.5f, 1, 0.5f, 1});
    add("quad", Vec3(0, 0, 6), m, Vec3(2.f));
    frame();
    // The product of colour and tint is (0.5, 0.5, 0.25), and added to the 0.2 background it gives
    // (0.7, 0.7, 0.45).
    EXPECT_TRUE(close(centre(), {0.7f, 0.7f, 0.45f, 1}));
}

TEST_F(SceneDrawing, ParticlesAreSpritesFacingTheCamera) {
    struct Case {
        const char* shader;
        Color clear;
    };
    // The background suits the blend. Adding red to white would change nothing, so the additive
    // case needs black; alpha blending has to cover the white, which the low green at the centre
    // checks.
    const Case cases[] = {{"Particles/Additive", Color::black()}, {"Particles/Alpha Blended", Color::white()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shader);
        camera->clearColor(c.clear);
        Object* o = engine->createObject("Effect");
        // Turned away: the sprites still face the camera.
        o->localPosition({0, 0, 6});
        o->localEulerAngles({0, 70, 0});
        auto* ps = o->addComponent<ParticleSystem>();
        ps->playOnAwake(false);
        // No speed and no radius put the sprite exactly at the object's position, the centre of
        // the view. The 10 s lifetime keeps it alive through a 0.02 s step, and with playOnAwake
        // off the only particle is the one from emit(1).
        ps->startSpeed(0.f);
        ps->shapeRadius(0.f);
        ps->startSize(2.f);
        ps->startLifetime(10.f);
        ps->startColor({1, 0, 0, 1});
        ps->sharedMaterial(material(c.shader, Color::white()));
        ps->emit(1);
        frame();
        const Rgb mid = centre();
        EXPECT_GT(mid.r, 200) << mid;
        EXPECT_LT(mid.g, 100) << mid;
        EXPECT_TRUE(close(at(W / 2, 4), c.clear)) << "a round sprite, not the whole screen";
        EXPECT_EQ(renderer->lastStats().particles, 1);
        EXPECT_EQ(renderer->lastStats().drawCalls, 1);
        engine->destroy(o);
        frame();
    }
}

// --- batching and culling -------------------------------------------------------------------------

TEST_F(SceneDrawing, ObjectsOfOneMeshAndTextureShareOneDrawWhateverTheirColour) {
    for (int i = 0; i < 120; ++i) {
        // A grid of 12 by 10 at distance 20, all inside the view: x runs from -6 to 5 and y from
        // -5 to 4. Culling therefore removes none, and the instance count must be the full 120.
        auto* r = add("cube", Vec3(float(i % 12) - 6.f, float(i / 12) - 5.f, 20.f), material("Standard", Color::white()),
                      Vec3(0.4f));
        // Each its own material record, as the bamboo's greys are.
        r->material().color({float(i) / 120.f, 0.5f, 0.5f, 1});
    }
    frame();
    EXPECT_EQ(renderer->lastStats().drawCalls, 1);
    EXPECT_EQ(renderer->lastStats().instances, 120);

    add("sphere", Vec3(0, 0, 20), material("Standard", Color::white()));
    add("cube", Vec3(0, 0, 20), material("Unlit/Color", Color::white()));
    frame();
    // The 120 Standard cubes, the sphere and the Unlit cube make three groups. Mesh and look each
    // split a batch, while colour travels with the instance.
    EXPECT_EQ(renderer->lastStats().drawCalls, 3) << "another mesh, another look";
}

TEST_F(SceneDrawing, ObjectsOutsideTheViewAreNotDrawn) {
    for (int i = 0; i < 10; ++i) {
        add("cube", Vec3(float(i) - 5.f, 0, 10), material("Standard", Color::white()), Vec3(0.5f));
        add("cube", Vec3(float(i) - 5.f, 0, -10), material("Standard", Color::white()), Vec3(0.5f)); // behind
        add("sphere", Vec3(60.f, 0, 10), material("Standard", Color::white()));                     // far aside
    }
    frame();
    // Only the row in front counts, 10 of 30 objects. The spheres are out of view to the last one,
    // and the single draw call shows that such a group costs no draw at all.
    EXPECT_EQ(renderer->lastStats().instances, 10);
    EXPECT_EQ(renderer->lastStats().drawCalls, 1);
}

TEST_F(SceneDrawing, FarObjectsDrawnCoarserKeepTheirColourAndLight) {
    addLight(Vec3(0.f), 1.f);
    world().ambientColor({0.1f, 0.1f, 0.1f, 1});
    // Two sizes on screen (about 15 and 3 pixels of radius), so both coarser levels are drawn.
    add("sphere", Vec3(-1.5f, 0, 5.5f), material("Standard", {0.5f, 0.5f, 0.5f, 1}), Vec3(2.f));
    add("capsule", Vec3(2, 0, 12), material("Standard", {0.5f, 0.5f, 0.5f, 1}), Vec3(1.f));
    frame();
    // Probes the near side of each shape, at z 5.5 - 1 and 12 - 0.5. If a coarse mesh were wound
    // the other way, culling would show its inside, turned away from the light and darker than
    // 110.
    EXPECT_GT(atWorld({-1.5f, 0, 4.5f}).r, 110) << "lit from the camera's side: wound the right way";
    EXPECT_GT(atWorld({2, 0, 11.5f}).r, 110);
    EXPECT_EQ(renderer->lastStats().drawCalls, 2);
}

TEST_F(SceneDrawing, PreparingTheProgramsShowsNothing) {
    // Called before the first frame. It must raise no GL error, and the frame after it must show
    // the cube over a clean black background.
    renderer->prepare();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    add("cube", Vec3(0, 0, 6), material("Unlit/Color", {0, 1, 0, 1}));
    frame();
    EXPECT_TRUE(close(at(0, H - 1), Color::black()));
    EXPECT_TRUE(close(centre(), {0, 1, 0, 1}));
}

TEST_F(SceneDrawing, LeavesGlStateTidyForTheUi) {
    // One opaque and one blended object, so that both kinds of drawing have changed the GL state
    // before it is inspected.
    add("cube", Vec3(0, 0, 6), material("Standard", Color::white()));
    add("quad", Vec3(0, 0, 5), material("Unlit/Transparent", {1, 1, 1, 0.5f}, Material::transparentQueue));
    frame();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    // Starts at -1 because a failed query leaves the variable as it was, and a 0 there would pass
    // for an unbound object.
    GLint v = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &v);
    EXPECT_EQ(v, 0);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &v);
    EXPECT_EQ(v, 0);
    glGetIntegerv(GL_SAMPLER_BINDING, &v);
    EXPECT_EQ(v, 0);
    // The depth mask also governs glClear. Left off after the blended pass, it would keep the next
    // depth clear from doing anything.
    glGetIntegerv(GL_DEPTH_WRITEMASK, &v);
    EXPECT_EQ(v, GL_TRUE);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], W);
    EXPECT_EQ(viewport[3], H);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(SceneLooks, ShaderNamesChooseTheLook) {
    using L = gl::SceneRenderer::Look;
    struct Case {
        const char* shader;
        L look;
    };
    // The path in front of the name does not matter: Additive is found under Particles and under
    // Mobile/Particles. Unlit/Transparent counts as Unlit, so the look alone does not tell whether
    // a surface is blended.
    const Case cases[] = {
        {"Standard", L::Lit},
        {"Legacy Shaders/Diffuse", L::Lit},
        {"Unlit/Color", L::Unlit},
        {"Unlit/Transparent", L::Unlit},
        {"Sprites/Default", L::Unlit},
        {"Particles/Additive", L::Additive},
        {"Mobile/Particles/Additive", L::Additive},
        {"Particles/Alpha Blended", L::Alpha},
        {"Legacy Shaders/Particles/Alpha Blended Premultiply", L::Alpha},
    };
    for (const Case& c : cases) EXPECT_EQ(gl::SceneRenderer::lookOf(c.shader), c.look) << c.shader;
}

} // namespace
