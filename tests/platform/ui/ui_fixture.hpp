#pragma once
// A portrait canvas at the 1080×1920 reference on the default 540×960 screen (scale 0.5), and
// helpers to put rectangles on it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_system.hpp"

namespace uitest {

using namespace platform;

inline std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}

struct UiFixture : ::testing::Test {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(EngineOptions{1, {}, {}});
    UiSystem& ui = engine->system<UiSystem>();
    Object* canvasObject = nullptr;
    Canvas* canvas = nullptr;

    UiFixture() {
        logLines().clear();
        Log::setSink([](LogLevel, std::string_view m) { logLines().emplace_back(m); });
        canvasObject = engine->createObject("Canvas");
        RectTransform::of(*canvasObject);
        canvas = canvasObject->addComponent<Canvas>();
    }
    ~UiFixture() override {
        // One frame first, so no component is left waiting for its start when the engine goes:
        // the engine's teardown reads that queue after freeing the objects.
        engine->step(0.f);
        engine.reset();
        Log::setSink(nullptr);
    }

    struct Place {
        Vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, position{0.f}, size{100.f, 100.f};
    };
    // A rectangle with an image (so it can be hit), laid out in canvas units.
    Object* element(const std::string& name, Object* parent, const Place& s, bool withImage = true) {
        Object* o = engine->createObject(name, parent ? parent : canvasObject);
        auto& rt = RectTransform::of(*o);
        rt.anchorMin(s.anchorMin);
        rt.anchorMax(s.anchorMax);
        rt.pivot(s.pivot);
        rt.sizeDelta(s.size);
        rt.anchoredPosition(s.position);
        if (withImage) o->addComponent<Image>();
        return o;
    }
    // A centred square of `size` canvas units at `position` from the canvas centre.
    Object* box(const std::string& name, Vec2 position, float size, Object* parent = nullptr) {
        return element(name, parent, {Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), position, Vec2(size)});
    }
    // Screen pixel of a canvas point given from the canvas centre.
    static Vec2 px(float cx, float cy) { return (Vec2(cx, cy) + Vec2(540.f, 960.f)) * 0.5f; }

    static bool logged(const std::string& needle) {
        for (auto& l : logLines())
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }
};

inline void expectRect(const UiRect& got, const UiRect& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.width, want.width, 1e-3f) << what;
    EXPECT_NEAR(got.height, want.height, 1e-3f) << what;
}

} // namespace uitest
