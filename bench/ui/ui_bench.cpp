// What a frame of the UI model costs on the main thread, drawing left out: a masked list being
// dragged (layout, pointer routing, the clamp and the draw list with its clip rectangles), the
// same list while a row is added every frame, and a focused text field taking a character a
// frame (editing, caret measuring, scrolling to the caret).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/core/engine.hpp"
#include "platform/core/input.hpp"
#include "platform/core/object.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/input_field.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/scroll_rect.hpp"
#include "platform/ui/ui_system.hpp"

namespace {

using namespace platform;

// Owns an engine with a single canvas, the root for whatever a benchmark builds. The ui reference
// points into the engine, so engine must be declared first, and ui must not be used once the
// engine is reset.
struct Scene {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(EngineOptions{1, {}, {}});
    UiSystem& ui = engine->system<UiSystem>();
    Object* canvas = nullptr;

    Scene() {
        canvas = engine->createObject("Canvas");
        RectTransform::of(*canvas);
        canvas->addComponent<Canvas>();
    }
    ~Scene() {
        engine->step(0.f);
        engine.reset();
    }
    // A null parent places the element directly on the canvas. The returned pointer is for adding
    // components; the caller does not delete it.
    Object* element(const char* name, Object* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos, Vec2 size) {
        Object* o = engine->createObject(name, parent ? parent : canvas);
        auto& rt = RectTransform::of(*o);
        rt.anchorMin(anchorMin);
        rt.anchorMax(anchorMax);
        rt.pivot(pivot);
        rt.sizeDelta(size);
        rt.anchoredPosition(pos);
        return o;
    }
};

// A ranking-style list: a 900×1200 masked viewport, rows of 150 units with a backdrop, a
// picture, a name and an amount.
struct List : Scene {
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    int rows = 0;

    explicit List(int n) {
        Object* view = element("View", nullptr, Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0.f), Vec2(900.f, 1200.f));
        view->addComponent<Image>();
        view->addComponent<RectMask2D>();
        scroll = view->addComponent<ScrollRect>();
        // Pinned to the view's top edge with its pivot there too, so the content grows downwards
        // as addRow raises its height from 0.
        Object* c = element("Content", view, Vec2(0.f, 1.f), Vec2(1.f, 1.f), Vec2(0.5f, 1.f), Vec2(0.f), Vec2(0.f, 0.f));
        content = c->getComponent<RectTransform>();
        scroll->content(content);
        for (int i = 0; i < n; ++i) addRow();
        // One frame before any timing, so the first measured iteration does not also pay for the
        // initial layout.
        engine->step(1.f / 60.f);
    }
    // Here rows is first the new row's index and, once incremented, the count that sets the
    // content height. The fourth row sits at -450 and makes the content 600 high. Rows are 140
    // tall on a pitch of 150, leaving gaps of 10. The position and the height must use the same
    // pitch, or the scroll range no longer fits the rows.
    void addRow() {
        Object* row = element("Row", &content->object(), Vec2(0.f, 1.f), Vec2(1.f, 1.f), Vec2(0.5f, 1.f),
                              Vec2(0.f, -150.f * float(rows)), Vec2(0.f, 140.f));
        row->addComponent<Image>();
        element("Head", row, Vec2(0.f, 0.5f), Vec2(0.f, 0.5f), Vec2(0.f, 0.5f), Vec2(20.f, 0.f), Vec2(120.f))
            ->addComponent<Image>();
        auto* name = element("Name", row, Vec2(0.f, 0.5f), Vec2(0.f, 0.5f), Vec2(0.f, 0.5f), Vec2(160.f, 0.f),
                             Vec2(400.f, 80.f))->addComponent<Text>();
        name->text("Player " + std::to_string(rows));
        auto* money = element("Money", row, Vec2(1.f, 0.5f), Vec2(1.f, 0.5f), Vec2(1.f, 0.5f), Vec2(-20.f, 0.f),
                              Vec2(200.f, 80.f))->addComponent<Text>();
        money->text("$" + std::to_string(100 + rows));
        ++rows;
        content->sizeDelta(Vec2(0.f, 150.f * float(rows)));
    }
};

void BM_DraggedMaskedList(benchmark::State& state) {
    List list(int(state.range(0)));
    const Vec2 at(270.f, 480.f);
    // Pressed once here and released only after the loop, so the moves in between belong to one
    // long drag.
    list.ui.pointerDown(0, at);
    float y = at.y;
    float dir = 3.f;
    for (auto _ : state) {
        y += dir;
        // Turns the drag round just past either end. From 480 in steps of 3, y reaches 903 and the
        // direction flips; the next value, 900, is back in range, so it does not flip again. At
        // the bottom it turns at 99.
        if (y > 900.f || y < 100.f) dir = -dir;
        list.engine->input().pointer({0, PointerPhase::Move, Vec2(at.x, y)});
        list.engine->step(1.f / 60.f);
        benchmark::DoNotOptimize(list.ui.drawList());
    }
    list.ui.pointerUp(0, Vec2(at.x, y));
}
// The 1200-unit view holds 8 rows of 150. Twenty rows make 3000 units and a hundred make 15000, so
// both lists scroll, and comparing them shows what rows outside the view cost.
BENCHMARK(BM_DraggedMaskedList)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_ListGrowingARowEachFrame(benchmark::State& state) {
    std::unique_ptr<List> list;
    for (auto _ : state) {
        // Starts again from an empty list after 100 rows, with building the new one and destroying
        // the old one untimed. The result is thus an average over lists of 1 to 100 rows, not the
        // cost at one length.
        if (!list || list->rows >= 100) {
            state.PauseTiming();
            list = std::make_unique<List>(0);
            state.ResumeTiming();
        }
        list->addRow();
        list->engine->step(1.f / 60.f);
        benchmark::DoNotOptimize(list->ui.drawList());
    }
}
BENCHMARK(BM_ListGrowingARowEachFrame)->Unit(benchmark::kMicrosecond);

void BM_TypingIntoAField(benchmark::State& state) {
    Scene s;
    Object* f = s.element("Field", nullptr, Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0.f), Vec2(800.f, 120.f));
    f->addComponent<Image>();
    // Stretched over the field and 40 units narrower, so the text is 760 wide inside the 800 box.
    auto* text = s.element("Text", f, Vec2(0.f), Vec2(1.f), Vec2(0.5f), Vec2(0.f), Vec2(-40.f, 0.f))->addComponent<Text>();
    text->fontSize(40);
    auto* field = f->addComponent<InputField>();
    field->textComponent(text);
    // The limit has to match the 64 and 128 in the loop. With a lower one, some inserts would
    // leave the value unchanged.
    field->characterLimit(64);
    field->activate();
    s.engine->step(1.f / 60.f);
    int typed = 0;
    for (auto _ : state) {
        // Fill to the limit, then delete back, so every frame changes the value.
        s.engine->input().text(typed < 64 ? TextEvent::insert("测") : TextEvent::edit(EditKey::Backspace));
        // Values 0 to 63 insert and 64 to 127 delete, so the field is empty again after each 128
        // frames.
        typed = (typed + 1) % 128;
        s.engine->step(1.f / 60.f);
    }
    benchmark::DoNotOptimize(field->text());
}
BENCHMARK(BM_TypingIntoAField)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
