/*
 * Checks which graphic a pointer position hits, and the order of the draw list, on a small scene
 * of three overlapping boxes. Each parameterised case changes one aspect of that scene and names
 * the object that must then be on top. Between them they cover sibling and parent order, inactive
 * objects, disabled graphics, canvas groups and canvas sorting. The remaining tests use the
 * unchanged scene for positions off the centre and for the full hit list, and check that drawing
 * runs the opposite way with group alpha applied.
 */
#include <functional>

#include "tests/platform/ui/ui_fixture.hpp"

using namespace uitest;

namespace {

// Back, then Front over it as a later sibling, with Child inside Front; all centred, all hit.
struct Stack : UiFixture {
    // These initialisers run after the UiFixture constructor and in declaration order, which is
    // also sibling order. Back must therefore stay before Front, and Front before Child, which
    // takes it as its parent.
    Object* back = box("Back", Vec2(0.f), 400.f);
    Object* front = box("Front", Vec2(0.f), 300.f);
    Object* child = box("Child", Vec2(0.f), 100.f, front);
    const Vec2 centre = px(0.f, 0.f);

    // A miss becomes "(none)", so it can be compared like a name and the object pointer is read
    // only after a hit.
    std::string hitName(Vec2 at) {
        auto hit = ui.raycast(at);
        return hit ? hit.object->name() : std::string("(none)");
    }
};

struct RaycastCase {
    const char* name;
    std::function<void(Stack&)> change;
    const char* expected;
};

class RaycastOrder : public Stack, public ::testing::WithParamInterface<RaycastCase> {};

// Unchanged, the centre hits Child. A case that takes Child out should fall through to Front, and
// one that takes out the whole Front subtree should fall through to Back.
const RaycastCase kCases[] = {
    {"deepest child of the last sibling", [](Stack&) {}, "Child"},
    {"raycastTarget off lets it through",
     [](Stack& s) { s.child->getComponent<Image>()->raycastTarget(false); }, "Front"},
    {"inactive object is not hit", [](Stack& s) { s.child->setActive(false); }, "Front"},
    {"inactive parent hides the subtree", [](Stack& s) { s.front->setActive(false); }, "Back"},
    {"disabled graphic is not hit", [](Stack& s) { s.child->getComponent<Image>()->enabled(false); }, "Front"},
    {"transparent colour is still hit", [](Stack& s) { s.child->getComponent<Image>()->alpha(0.f); }, "Child"},
    {"transparent group is still hit", [](Stack& s) { s.front->addComponent<CanvasGroup>()->alpha(0.f); }, "Child"},
    {"group not blocking raycasts skips its subtree",
     [](Stack& s) { s.front->addComponent<CanvasGroup>()->blocksRaycasts(false); }, "Back"},
    {"a nested group ignoring its parents blocks again",
     [](Stack& s) {
         // Front's group lets the pointer through for its subtree, but Child's own group stops
         // looking at its parents and blocks by default, so Child is hit again.
         s.front->addComponent<CanvasGroup>()->blocksRaycasts(false);
         s.child->addComponent<CanvasGroup>()->ignoreParentGroups(true);
     },
     "Child"},
    {"a disabled group does not count",
     [](Stack& s) {
         auto* g = s.front->addComponent<CanvasGroup>();
         g->blocksRaycasts(false);
         g->enabled(false);
     },
     "Child"},
    {"moved to the first sibling it goes under", [](Stack& s) { s.front->setAsFirstSibling(); }, "Back"},
    {"a text is a target too",
     [](Stack& s) {
         Object* label = s.box("Label", Vec2(0.f), 50.f, s.child);
         label->getComponent<Image>()->enabled(false);
         label->addComponent<Text>()->text("hi");
     },
     "Label"},
    {"a dialog canvas with a higher sorting order is on top",
     [](Stack& s) {
         Object* dialog = s.engine->createObject("Dialog");
         RectTransform::of(*dialog);
         dialog->addComponent<Canvas>()->sortingOrder(5);
         // Anchors from 0 to 1 with no extra size stretch the veil over the whole canvas, so it
         // covers the centre.
         s.element("Veil", dialog, {Vec2(0.f), Vec2(1.f), Vec2(0.5f), Vec2(0.f), Vec2(0.f)});
     },
     "Veil"},
    {"a canvas made later but ordered lower goes under",
     [](Stack& s) {
         Object* dialog = s.engine->createObject("Dialog");
         RectTransform::of(*dialog);
         dialog->addComponent<Canvas>()->sortingOrder(-1);
         s.element("Veil", dialog, {Vec2(0.f), Vec2(1.f), Vec2(0.5f), Vec2(0.f), Vec2(0.f)});
     },
     "Child"},
    {"a nested canvas overriding the order draws above later siblings",
     [](Stack& s) {
         // Back is the first sibling and would be drawn at the bottom. The override takes it out
         // of the hierarchy order; without it, as in the next case, even an order of 9 has no
         // effect.
         auto* nested = s.back->addComponent<Canvas>();
         nested->overrideSorting(true);
         nested->sortingOrder(1);
     },
     "Back"},
    {"a nested canvas without override keeps the hierarchy order",
     [](Stack& s) { s.back->addComponent<Canvas>()->sortingOrder(9); }, "Child"},
    {"a disabled root canvas draws nothing", [](Stack& s) { s.canvas->enabled(false); }, "(none)"},
};

} // namespace

TEST_P(RaycastOrder, TopmostTargetUnderThePointer) {
    // No frame is stepped between the change and the raycast, so the change has to count at once.
    GetParam().change(*this);
    EXPECT_EQ(hitName(centre), GetParam().expected);
}

// Names that differ only in punctuation would become equal here, and GoogleTest requires them to
// be unique.
INSTANTIATE_TEST_SUITE_P(Cases, RaycastOrder, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    for (auto& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST_F(Stack, HitsFollowTheRectanglesAndListTopmostFirst) {
    // Inside Front but outside Child; inside Back only; outside everything.
    EXPECT_EQ(hitName(px(120.f, 0.f)), "Front");
    // Back reaches 200 units from the centre on both axes and Front 150, so (180, 180) is on Back
    // alone and x = 250 is past everything.
    EXPECT_EQ(hitName(px(180.f, 180.f)), "Back");
    EXPECT_EQ(hitName(px(250.f, 0.f)), "(none)");

    auto all = ui.raycastAll(centre);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].object, child);
    EXPECT_EQ(all[1].object, front);
    EXPECT_EQ(all[2].object, back);
    EXPECT_EQ(all[0].graphic, child->getComponent<Image>());
}

TEST_F(Stack, DrawListIsBackToFrontWithGroupAlpha) {
    front->addComponent<CanvasGroup>()->alpha(0.5f);
    child->getComponent<Image>()->color({1.f, 0.f, 0.f, 0.5f});
    child->getComponent<Image>()->raycastTarget(false); // drawn all the same
    auto list = ui.drawList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].graphic->object().name(), "Back");
    EXPECT_EQ(list[1].graphic->object().name(), "Front");
    EXPECT_EQ(list[2].graphic->object().name(), "Child");
    EXPECT_FLOAT_EQ(list[1].color.a, 0.5f);
    // Front's group also applies to Child: its own alpha 0.5 times the group's 0.5 gives 0.25. The
    // red channel is left alone.
    EXPECT_FLOAT_EQ(list[2].color.a, 0.25f);
    EXPECT_FLOAT_EQ(list[2].color.r, 1.f);
    // 100 canvas units are 50 pixels, centred on (270, 480), so the corner is at (245, 455).
    expectRect(list[2].screenRect, {245, 455, 50, 50}, "child");
}
