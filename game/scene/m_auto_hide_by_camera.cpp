/*
 * Makes two separate visibility choices each frame. The sibling "Box" follows the side of this
 * object the main camera is on, while the object's own renderers follow whether any active camera
 * sees one of them.
 */
#include "game/scene/m_auto_hide_by_camera.hpp"

#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/render_world.hpp"
#include "platform/render/renderer.hpp"

namespace {

// The renderers this object shows or hides: its own and its children's.
std::vector<platform::Renderer*> ownRenderers(platform::Object& o) {
    return o.getComponentsInChildren<platform::Renderer>(true);
}

bool seenByAnyCamera(platform::Engine& engine, const std::vector<platform::Renderer*>& renderers) {
    auto* world = engine.findSystem<platform::RenderWorld>();
    // Without a render world nothing counts as seen, so the caller switches its renderers off.
    if (!world) return false;
    for (platform::Camera* cam : world->cameras()) {
        if (!cam || !cam->isActiveAndEnabled()) continue;
        for (platform::Renderer* r : renderers)
            if (cam->sees(r->worldBounds())) return true;
    }
    return false;
}

} // namespace

void M_AutoHideByCamera::start() { m_Transform = &object(); }

void M_AutoHideByCamera::update() {
    if (!m_Transform) m_Transform = &object();
    platform::Camera* cam = platform::Camera::main(engine());
    if (cam) {
        if (platform::Object* parent = object().parent())
            if (platform::Object* box = parent->findChild("Box"); box && box != &object()) {
                const platform::Vec3 d = cam->object().position() - m_Transform->position();
                // The sign tells the side: with forward (0, 0, 1), a camera 5 units behind gives
                // -5 and hides the box. Exactly beside the object gives 0, which hides it too.
                const bool inFront = glm::dot(m_Transform->forward(), d) > 0.f;
                if (box->activeSelf() != inFront) box->setActive(inFront);
            }
    }
    // Hiding switches the renderers off rather than the object: a switched-off object would
    // never run again to notice the camera coming back.
    auto renderers = ownRenderers(object());
    if (renderers.empty()) return;
    // One answer serves the whole group: a single renderer in view switches all of them on.
    const bool visible = seenByAnyCamera(engine(), renderers);
    for (platform::Renderer* r : renderers)
        if (r->enabled() != visible) r->enabled(visible);
}

void M_AutoHideByCamera::onDestroy() { m_Transform = nullptr; }
