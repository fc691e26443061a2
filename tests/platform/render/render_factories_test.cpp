/*
 * Tests how JSON templates become render components: fields reaching their setters, fallbacks for
 * bad fields, and materials shared between equal templates. Templates sets up a temporary asset
 * folder with one small texture, an engine reading from it and the registered render component
 * types; make() then turns JSON text into an object. The source path given to make() matters as
 * well, because log lines about bad fields have to name it. Material sharing is checked by
 * comparing addresses, so two components with equal colours but separate records would fail.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/core/resources.hpp"
#include "render_test_support.hpp"

using namespace platform;
using namespace render_test;
namespace fs = std::filesystem;

namespace {

// Just enough of a PNG for the resource store to read its size.
void writePng(const fs::path& file, int w, int h) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    out.write(reinterpret_cast<const char*>(sig), 8);
    // A PNG chunk starts with its length and its type. IHDR is always 13 bytes long: four each for
    // width and height, then the five single bytes written last.
    const unsigned char ihdr[8] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    out.write(reinterpret_cast<const char*>(ihdr), 8);
    // PNG stores numbers with the high byte first, so a width of 4 is written as 0, 0, 0, 4 on any
    // machine.
    for (int v : {w, h}) {
        const unsigned char be[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                                     static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
        out.write(reinterpret_cast<const char*>(be), 4);
    }
    // Bit depth 8, colour type 6 (RGBA), then the standard compression and filter methods and no
    // interlacing. No checksum or pixel data follows, so the file serves for reading the header,
    // not for decoding a picture.
    const unsigned char rest[5] = {8, 6, 0, 0, 0};
    out.write(reinterpret_cast<const char*>(rest), 5);
}

// The process id in the folder name keeps test programs that run at the same time apart. Within
// one process two Templates would share the folder, and the first to go would delete it under the
// other, so only one may live at a time.
struct Templates {
    fs::path dir;
    // A pointer, because the engine can only be built once the folder and its texture exist, and
    // has to be gone before the folder is removed.
    std::unique_ptr<Engine> engine;
    Templates() {
        dir = fs::temp_directory_path() / ("orchard-render-" + std::to_string(::getpid()));
        writePng(dir / "Textures" / "#FF8800_stripes.png", 4, 2);
        EngineOptions opts;
        opts.assetDir = dir.string();
        engine = std::make_unique<Engine>(opts);
        // Templates name their components by type, so this has to happen before the first make().
        registerRenderComponents(engine->resources().registry());
    }
    ~Templates() {
        // The engine goes first, so nothing of it still uses the folder. Removal then takes an
        // error code, because an exception leaving a destructor would end the program.
        engine.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    Object* make(const std::string& json, const char* source = "Prefabs/Obstacle/Test") {
        return engine->resources().instantiateJson(json, source);
    }
};

} // namespace

// The values for which the bad-field test shows a default differ from it here, such as a field of
// view of 55 against 60 or an emission rate of 25 against 10. A field that is silently dropped
// therefore fails its check instead of passing by luck.
TEST(RenderFactories, FieldsReachTheComponents) {
    Templates t;
    Object* o = t.make(R"({"name": "Apple", "components": [
        {"type": "MeshRenderer", "mesh": "sphere", "texture": "Textures/#FF8800_stripes", "color": "#336699",
         "tint": [1, 0, 0], "colors": {"_EmissionColor": "#00FF00", "_Color": "#336699"},
         "shader": "Unlit/Texture", "transparent": true, "castShadows": false},
        {"type": "TextureMapper", "scale": 0.5},
        {"type": "Light", "color": "#FFEEDD", "intensity": 0.75}],
      "children": [
        {"name": "Skin", "components": [{"type": "MeshRenderer", "mesh": "Models/banana",
                                         "bounds": {"center": [0, 0.5, 0], "size": [0.3, 1, 0.3]}}]},
        {"name": "Camera", "components": [{"type": "Camera", "fieldOfView": 55, "near": 0.5, "far": 300,
          "clearColor": "#102030", "depth": 2, "fog": {"color": "#AABBCC", "start": 20, "end": 80}}]},
        {"name": "Fx", "components": [{"type": "ParticleSystem", "duration": 2, "looping": false,
          "startLifetime": 0.7, "startSpeed": 3, "startSize": 0.2, "startColor": "#FF0000",
          "emissionRate": 25, "maxParticles": 50, "gravityModifier": 0.5, "shapeRadius": 0.1,
          "playOnAwake": false, "simulationSpace": "world", "bursts": [{"time": 0, "count": 6}],
          "tint": "#808080"}]}]})");
    ASSERT_NE(o, nullptr);

    auto* r = o->getComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mesh().name, "sphere");
    // The template gives no bounds for the sphere, so the size of 1 comes from the built-in mesh.
    // The banana below takes its bounds from the template.
    EXPECT_TRUE(near(r->localBounds()->size, Vec3(1.f)));
    EXPECT_FALSE(r->castShadows());
    const Material* m = r->drawMaterial();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->mainTexture(), nullptr);
    // The name is the last part of the path without its extension, and the # in it is plain text
    // here, not a colour. The width of 4 comes from the header written by writePng.
    EXPECT_EQ(m->mainTexture()->name, "#FF8800_stripes");
    EXPECT_EQ(m->mainTexture()->width, 4);
    EXPECT_EQ(m->color(), *parseHtmlColor("#336699"));
    // The short field "tint" ends up as _TintColor, and three numbers without an alpha give an
    // alpha of 1.
    EXPECT_EQ(m->getColor("_TintColor"), (Color{1, 0, 0, 1}));
    EXPECT_EQ(m->getColor("_EmissionColor"), (Color{0, 1, 0, 1}));
    EXPECT_EQ(m->shader(), "Unlit/Texture");
    EXPECT_TRUE(m->transparent());

    ASSERT_NE(o->getComponent<TextureMapper>(), nullptr);
    EXPECT_EQ(o->getComponent<TextureMapper>()->scale(), 0.5f);
    auto* light = o->getComponent<Light>();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->color(), *parseHtmlColor("#FFEEDD"));
    EXPECT_EQ(light->intensity(), 0.75f);

    auto* skin = o->findChild("Skin")->getComponent<MeshRenderer>();
    EXPECT_EQ(skin->mesh().name, "Models/banana");
    EXPECT_TRUE(near(skin->localBounds()->center, Vec3(0, 0.5f, 0)));
    EXPECT_TRUE(near(skin->localBounds()->size, Vec3(0.3f, 1, 0.3f)));
    EXPECT_EQ(skin->drawMaterial(), nullptr) << "no material fields, no material";

    auto* cam = o->findChild("Camera")->getComponent<Camera>();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->fieldOfView(), 55.f);
    EXPECT_EQ(cam->nearClip(), 0.5f);
    EXPECT_EQ(cam->farClip(), 300.f);
    EXPECT_EQ(cam->clearColor(), *parseHtmlColor("#102030"));
    EXPECT_EQ(cam->depth(), 2.f);
    EXPECT_TRUE(cam->fog().enabled) << "a fog block means fog unless it says otherwise";
    EXPECT_EQ(cam->fog().color, *parseHtmlColor("#AABBCC"));
    EXPECT_EQ(cam->fog().start, 20.f);
    EXPECT_EQ(cam->fog().end, 80.f);

    auto* fx = o->findChild("Fx")->getComponent<ParticleSystem>();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->duration(), 2.f);
    EXPECT_FALSE(fx->looping());
    EXPECT_EQ(fx->startLifetime(), 0.7f);
    EXPECT_EQ(fx->startSpeed(), 3.f);
    EXPECT_EQ(fx->startSize(), 0.2f);
    EXPECT_EQ(fx->startColor(), (Color{1, 0, 0, 1}));
    EXPECT_EQ(fx->emissionRate(), 25.f);
    EXPECT_EQ(fx->maxParticles(), 50);
    EXPECT_EQ(fx->gravityModifier(), 0.5f);
    EXPECT_EQ(fx->shapeRadius(), 0.1f);
    EXPECT_FALSE(fx->playOnAwake());
    // No step has run and nothing called stop(), so playOnAwake from the template has to be in
    // force before the new system could start.
    EXPECT_FALSE(fx->isPlaying());
    EXPECT_EQ(fx->simulationSpace(), SimulationSpace::World);
    ASSERT_EQ(fx->bursts().size(), 1u);
    EXPECT_EQ(fx->bursts()[0].count, 6);
    ASSERT_NE(fx->drawMaterial(), nullptr);
    EXPECT_EQ(fx->drawMaterial()->getColor("_TintColor"), *parseHtmlColor("#808080"));
    // The template names no shader for the particle system, so this is its default.
    EXPECT_EQ(fx->drawMaterial()->shader(), "Particles/Additive");
}

TEST(RenderFactories, CopiesOfATemplateShareOneMaterialUntilEdited) {
    Templates t;
    const std::string json = R"({"name": "Bamboo", "components": [{"type": "MeshRenderer", "mesh": "cylinder",
                                 "color": "#44AA44"}]})";
    Object* a = t.make(json);
    Object* b = t.make(json);
    // One step of blue away from the colour above, which is enough for a separate material.
    Object* other = t.make(R"({"name": "Tree", "components": [{"type": "MeshRenderer", "color": "#44AA45"}]})");
    auto* ra = a->getComponent<MeshRenderer>();
    auto* rb = b->getComponent<MeshRenderer>();
    EXPECT_EQ(ra->drawMaterial(), rb->drawMaterial());
    EXPECT_NE(ra->drawMaterial(), other->getComponent<MeshRenderer>()->drawMaterial());

    // material() is the way to edit: it gives this renderer a material of its own first, so the
    // other stem keeps its green. drawMaterial() only reads and leaves the sharing as it is.
    ra->material().color({0.9f, 0.9f, 0.9f, 1.f}); // the grey of one stem
    EXPECT_EQ(rb->drawMaterial()->color(), *parseHtmlColor("#44AA44"));
    EXPECT_NE(ra->drawMaterial(), rb->drawMaterial());
}

TEST(RenderFactories, BadFieldsGetDefaultsAndALineNamingTheTemplate) {
    // One row holds a component with a single bad field, a check of the value used instead, and
    // the text the log line must contain next to the template's path.
    struct Case {
        const char* name;
        const char* component;
        std::function<void(Object*)> check;
        const char* logged;
    };
    // A bad field costs only itself: the component is still made and the field keeps its default.
    // That differs from calling a setter directly: a startLifetime of -1 gives the default 5 here,
    // while ParticleSystem's setter would pull it to 0. A maxParticles of 2.5 is likewise not cut
    // to 2 but replaced by 1000.
    const Case cases[] = {
        {"missing texture", R"({"type": "MeshRenderer", "texture": "Textures/none"})",
         [](Object* o) { EXPECT_EQ(o->getComponent<MeshRenderer>()->drawMaterial()->mainTexture(), nullptr); },
         "Textures/none"},
        {"colour that is not one", R"({"type": "MeshRenderer", "color": "#GG0000"})",
         [](Object* o) { EXPECT_EQ(o->getComponent<MeshRenderer>()->drawMaterial()->color(), Color::white()); },
         "'color'"},
        {"tint colour in the map that is not one", R"({"type": "MeshRenderer", "colors": {"_TintColor": 7}})",
         [](Object* o) { EXPECT_FALSE(o->getComponent<MeshRenderer>()->drawMaterial()->hasColor("_TintColor")); },
         "'_TintColor'"},
        {"mesh as a number", R"({"type": "MeshRenderer", "mesh": 3})",
         [](Object* o) { EXPECT_EQ(o->getComponent<MeshRenderer>()->mesh().name, "cube"); }, "'mesh'"},
        {"bounds of two numbers", R"({"type": "MeshRenderer", "mesh": "Models/x", "bounds": {"size": [1, 2]}})",
         [](Object* o) { EXPECT_TRUE(near(o->getComponent<MeshRenderer>()->localBounds()->size, Vec3(1.f))); },
         "'size'"},
        {"unknown field", R"({"type": "MeshRenderer", "colour": "red"})",
         [](Object* o) { EXPECT_NE(o->getComponent<MeshRenderer>(), nullptr); }, "'colour'"},
        {"texture mapper scale of zero", R"({"type": "TextureMapper", "scale": 0})",
         [](Object* o) { EXPECT_EQ(o->getComponent<TextureMapper>()->scale(), 1.f); }, "scale"},
        {"negative lifetime", R"({"type": "ParticleSystem", "startLifetime": -1})",
         [](Object* o) { EXPECT_EQ(o->getComponent<ParticleSystem>()->startLifetime(), 5.f); }, "'startLifetime'"},
        {"rate as text", R"({"type": "ParticleSystem", "emissionRate": "lots"})",
         [](Object* o) { EXPECT_EQ(o->getComponent<ParticleSystem>()->emissionRate(), 10.f); }, "'emissionRate'"},
        {"fractional particle count", R"({"type": "ParticleSystem", "maxParticles": 2.5})",
         [](Object* o) { EXPECT_EQ(o->getComponent<ParticleSystem>()->maxParticles(), 1000); }, "'maxParticles'"},
        {"unknown simulation space", R"({"type": "ParticleSystem", "simulationSpace": "screen"})",
         [](Object* o) { EXPECT_EQ(o->getComponent<ParticleSystem>()->simulationSpace(), SimulationSpace::Local); },
         "simulationSpace"},
        {"burst without a count", R"({"type": "ParticleSystem", "bursts": [{"time": 0.5}]})",
         [](Object* o) { EXPECT_TRUE(o->getComponent<ParticleSystem>()->bursts().empty()); }, "burst"},
        {"field of view out of range", R"({"type": "Camera", "fieldOfView": 0})",
         [](Object* o) { EXPECT_EQ(o->getComponent<Camera>()->fieldOfView(), 60.f); }, "fieldOfView"},
        {"far clip before near", R"({"type": "Camera", "near": 10, "far": 5})",
         [](Object* o) {
             // Either value alone would be allowed, so the pair is refused as a whole: keeping
             // near at 10 or far at 5 would leave a mix nobody asked for.
             EXPECT_EQ(o->getComponent<Camera>()->nearClip(), 0.3f);
             EXPECT_EQ(o->getComponent<Camera>()->farClip(), 1000.f);
         },
         "near < far"},
        {"fog that ends before it starts", R"({"type": "Camera", "fog": {"start": 50, "end": 10}})",
         [](Object* o) { EXPECT_FALSE(o->getComponent<Camera>()->fog().enabled); }, "fog"},
        {"negative light", R"({"type": "Light", "intensity": -1})",
         [](Object* o) { EXPECT_EQ(o->getComponent<Light>()->intensity(), 1.f); }, "intensity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Templates t;
        // A fresh capture for each row, so a line logged for one case cannot satisfy the next.
        LogCapture log;
        Object* o = t.make(std::string(R"({"name": "Odd", "components": [)") + c.component + "]}", "Prefabs/Obstacle/Odd");
        ASSERT_NE(o, nullptr);
        c.check(o);
        EXPECT_TRUE(log.saw({"Prefabs/Obstacle/Odd", c.logged})) << "no line names the template and " << c.logged;
    }
}

// Renderers built from equal material fields draw with one shared record; any field that differs
// (down to one colour step) gives a record of its own.
TEST(RenderFactories, EqualMaterialFieldsShareOneRecord) {
    Templates t;
    // Uses EXPECT and a null check instead of ASSERT, because a failing ASSERT returns without a
    // value and cannot be used in a lambda that returns one. The objects stay in the engine, so
    // earlier materials remain in use while later ones are compared with them.
    auto materialOf = [&](const std::string& fields) {
        Object* o = t.make(R"({"name": "Box", "components": [{"type": "MeshRenderer", "mesh": "cube", )" + fields +
                           "}]}");
        EXPECT_NE(o, nullptr);
        auto* r = o ? o->getComponent<MeshRenderer>() : nullptr;
        return r ? r->sharedMaterial() : nullptr;
    };
    const std::string base = R"("material": "Bark", "color": "#336699", "tint": [1, 0, 0])";
    const auto first = materialOf(base);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(materialOf(base), first);

    struct Case {
        const char* name;
        std::string fields;
    };
    // Each row changes one thing about the base. The alpha row adds two hex digits, 80, to the
    // same colour, and the row without a tint shows that a missing field is not the same as one
    // that is set.
    const Case cases[] = {
        {"colour one step off", R"("material": "Bark", "color": "#336698", "tint": [1, 0, 0])"},
        {"alpha", R"("material": "Bark", "color": "#33669980", "tint": [1, 0, 0])"},
        {"tint", R"("material": "Bark", "color": "#336699", "tint": [0, 1, 0])"},
        {"no tint", R"("material": "Bark", "color": "#336699")"},
        {"name", R"("material": "Leaf", "color": "#336699", "tint": [1, 0, 0])"},
        {"shader", R"("material": "Bark", "shader": "Unlit", "color": "#336699", "tint": [1, 0, 0])"},
        {"texture", R"("material": "Bark", "texture": "Textures/#FF8800_stripes", "color": "#336699", "tint": [1, 0, 0])"},
        {"queue", R"("material": "Bark", "color": "#336699", "tint": [1, 0, 0], "renderQueue": 3000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto other = materialOf(c.fields);
        ASSERT_NE(other, nullptr);
        EXPECT_NE(other, first);
        // Without this, a store that never shares anything would pass the check above.
        EXPECT_EQ(materialOf(c.fields), other) << "and equal to itself";
    }
}
