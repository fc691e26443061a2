/*
 * Checks a material's named colours, version counter and render queue, and then how renderers
 * share materials. A renderer given a shared material draws with that very object until material()
 * is called for editing, which swaps in a private copy. The sharing tests compare the pointers
 * from drawMaterial(), because two separate materials could hold equal values.
 */
#include <gtest/gtest.h>

#include "render_test_support.hpp"

using namespace platform;
using namespace render_test;

TEST(Material, NamedColoursAndTheMainColour) {
    Material m;
    EXPECT_EQ(m.color(), Color::white());
    EXPECT_FALSE(m.hasColor("_TintColor"));
    EXPECT_EQ(m.getColor("_TintColor"), Color::clear()) << "a missing colour reads as the fallback";
    EXPECT_EQ(m.getColor("_TintColor", Color::black()), Color::black());

    const Color orange{1.f, 0.5f, 0.f, 1.f};
    m.setColor("_TintColor", orange);
    EXPECT_TRUE(m.hasColor("_TintColor"));
    EXPECT_EQ(m.getColor("_TintColor"), orange);
    EXPECT_EQ(m.color(), Color::white()) << "the tint is not the main colour";
    m.setColor("_TintColor", Color::black());
    EXPECT_EQ(m.getColor("_TintColor"), Color::black()) << "setting again replaces";
    EXPECT_EQ(m.colors().size(), 1u);

    // "_Color" is the main colour under its shader name, both ways.
    m.setColor("_Color", orange);
    EXPECT_EQ(m.color(), orange);
    m.color(Color::black());
    EXPECT_EQ(m.getColor("_Color"), Color::black());
    EXPECT_TRUE(m.hasColor("_Color"));
}

TEST(Material, EveryChangeMovesTheVersionOn) {
    Material m;
    auto tex = std::make_shared<Texture>();
    const std::function<void(Material&)> edits[] = {
        [](Material& x) { x.color(Color::black()); },
        [](Material& x) { x.setColor("_TintColor", Color::black()); },
        [&](Material& x) { x.mainTexture(tex); },
        [](Material& x) { x.mainTextureScale(Vec2(2.f)); },
        [](Material& x) { x.mainTextureOffset(Vec2(0.5f)); },
        [](Material& x) { x.shader("Unlit/Texture"); },
        [](Material& x) { x.transparent(true); },
        [](Material& x) { x.name("Road"); },
    };
    // The edits pile up on one material, so the version is read again before each of them and has
    // to grow every time.
    for (const auto& edit : edits) {
        const auto before = m.version();
        edit(m);
        EXPECT_GT(m.version(), before);
    }
}

TEST(Material, TransparencyFollowsTheQueue) {
    struct Case {
        int queue;
        bool transparent;
    };
    // The limit is inclusive at the top: queue 2500 already counts as transparent, while 2450 is
    // still opaque.
    for (const Case c : {Case{1000, false}, {2000, false}, {2450, false}, {2500, true}, {3000, true}, {4000, true}}) {
        Material m;
        m.renderQueue(c.queue);
        EXPECT_EQ(m.transparent(), c.transparent) << c.queue;
    }
    // The link works the other way too: setting the flag moves the queue to the matching constant,
    // so the two cannot disagree.
    Material m;
    m.transparent(true);
    EXPECT_EQ(m.renderQueue(), Material::transparentQueue);
    m.transparent(false);
    EXPECT_EQ(m.renderQueue(), Material::geometryQueue);
}

// Each test gets its own engine, which has to outlive the plain renderer pointers that make()
// hands out.
struct Renderers : ::testing::Test {
    Engine engine;
    MeshRenderer* make(const char* name) { return engine.createObject(name)->addComponent<MeshRenderer>("cube"); }
};

TEST_F(Renderers, EditingOneRenderersMaterialLeavesTheSharedOneAlone) {
    auto shared = std::make_shared<Material>();
    shared->name("Obstacle");
    auto* a = make("A");
    auto* b = make("B");
    a->sharedMaterial(shared);
    b->sharedMaterial(shared);
    EXPECT_EQ(a->drawMaterial(), b->drawMaterial()) << "shared until edited";

    auto tex = std::make_shared<Texture>();
    tex->name = "#FF8800_stripes";
    // This first call to material() makes the copy and puts it in place of the shared one, so the
    // next line edits the copy as well. From here on sharedMaterial() returns the copy.
    a->material().mainTexture(tex);
    a->material().color(Color::black());

    EXPECT_NE(a->sharedMaterial(), shared) << "the edit went to a copy";
    EXPECT_EQ(a->material().mainTexture(), tex);
    EXPECT_EQ(a->drawMaterial()->color(), Color::black());
    EXPECT_EQ(shared->mainTexture(), nullptr);
    EXPECT_EQ(shared->color(), Color::white());
    EXPECT_EQ(b->drawMaterial(), shared.get());
    EXPECT_EQ(a->material().name(), "Obstacle (Instance)");

    // The copy is made once; later edits land on the same one.
    Material* first = &a->material();
    EXPECT_EQ(&a->material(), first);

    // Editing the shared record reaches every renderer that still shares it, not the copy.
    a->sharedMaterial(shared);
    // Assigning the shared material again has replaced a's copy, so this edit shows through both
    // renderers.
    shared->setColor("_TintColor", Color::black());
    EXPECT_EQ(a->drawMaterial()->getColor("_TintColor"), Color::black());
    EXPECT_EQ(b->drawMaterial()->getColor("_TintColor"), Color::black());
}

TEST_F(Renderers, OwnedAndMissingMaterials) {
    auto* r = make("R");
    EXPECT_EQ(r->drawMaterial(), nullptr);
    r->material().color(Color::black()); // asking for one makes a default one
    ASSERT_NE(r->drawMaterial(), nullptr);
    EXPECT_EQ(r->drawMaterial()->shader(), "Standard");

    auto own = std::make_shared<Material>();
    // Unlike sharedMaterial(shared), passing a material to material() makes it the renderer's own,
    // so the edit below makes no copy and reaches it directly.
    r->material(own);
    r->material().color(Color::black());
    EXPECT_EQ(r->sharedMaterial(), own) << "an owned material is edited in place";
    EXPECT_EQ(own->color(), Color::black());
}

TEST_F(Renderers, ACopiedRendererSharesUntilItIsEdited) {
    auto* r = make("Skin");
    r->material().color(Color::black()); // r now has its own
    // The clone points at the same material even though r had its own. The piece gets a copy only
    // when its material() is called, so r stays black when the piece turns white.
    auto copy = r->clone();
    auto* piece = static_cast<MeshRenderer*>(engine.createObject("Piece")->addComponent(std::move(copy)));
    EXPECT_EQ(piece->drawMaterial(), r->drawMaterial());
    piece->material().color(Color::white());
    EXPECT_NE(piece->drawMaterial(), r->drawMaterial());
    EXPECT_EQ(r->drawMaterial()->color(), Color::black()) << "editing the piece leaves the original";
}
