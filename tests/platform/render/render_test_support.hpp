#pragma once
// Small scene pieces shared by the render tests.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/render/render.hpp"

namespace render_test {

using namespace platform;

inline std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}

struct LogCapture {
    LogCapture() {
        logLines().clear();
        Log::setSink([](LogLevel, std::string_view m) { logLines().emplace_back(m); });
    }
    ~LogCapture() { Log::setSink(nullptr); }
    // A line holding every one of the pieces.
    bool saw(std::initializer_list<std::string_view> pieces) const {
        for (auto& l : logLines()) {
            bool all = true;
            for (auto p : pieces) all = all && l.find(p) != std::string::npos;
            if (all) return true;
        }
        return false;
    }
};

// A camera at `position` looking along +z (or turned by `euler` degrees), square picture.
inline Camera* makeCamera(Engine& engine, Vec3 position, Vec3 euler = Vec3(0.f), const char* tag = "MainCamera") {
    Object* o = engine.createObject("Camera");
    o->tag(tag);
    o->localPosition(position);
    o->localEulerAngles(euler);
    auto* c = o->addComponent<Camera>();
    c->aspect(1.f);
    return c;
}

inline bool near(const Vec3& a, const Vec3& b, float eps = 1e-4f) { return glm::all(glm::lessThan(glm::abs(a - b), Vec3(eps))); }

} // namespace render_test
