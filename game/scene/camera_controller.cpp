#include "game/scene/camera_controller.hpp"

#include "game/player/m_player_controller.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/core/tween_object.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/render_world.hpp"
#include "platform/render/renderer.hpp"
#include "platform/ui/event_trigger.hpp"

// --- CameraController ---------------------------------------------------------------------------

void CameraController::lateUpdate() {
    M_Player_Controller* pc = M_Player_Controller::ins;
    platform::Object* player = pc ? pc->player() : nullptr;
    if (!player) return;
    object().position(platform::Vec3(pos.x, pos.y, player->position().z - pos.z));
}

// --- M_AutoHideByCamera -------------------------------------------------------------------------

namespace {

// The renderers this object shows or hides: its own and its children's.
std::vector<platform::Renderer*> ownRenderers(platform::Object& o) {
    return o.getComponentsInChildren<platform::Renderer>(true);
}

bool seenByAnyCamera(platform::Engine& engine, const std::vector<platform::Renderer*>& renderers) {
    auto* world = engine.findSystem<platform::RenderWorld>();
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
                const bool inFront = glm::dot(m_Transform->forward(), d) > 0.f;
                if (box->activeSelf() != inFront) box->setActive(inFront);
            }
    }
    // Hiding switches the renderers off rather than the object: a switched-off object would
    // never run again to notice the camera coming back.
    auto renderers = ownRenderers(object());
    if (renderers.empty()) return;
    const bool visible = seenByAnyCamera(engine(), renderers);
    for (platform::Renderer* r : renderers)
        if (r->enabled() != visible) r->enabled(visible);
}

void M_AutoHideByCamera::onDestroy() { m_Transform = nullptr; }

// --- M_AutoDestroy ------------------------------------------------------------------------------

void M_AutoDestroy::start() {
    m_Transform = &object();
    if (destroyTime < 0.f) return;
    timer_ = engine().timers().after(destroyTime, [this] { DestroySelf(); }, this);
}

void M_AutoDestroy::DestroySelf() {
    timer_ = 0;
    platform::Object& o = object();
    if (o.destroyed()) return;
    platform::killTweensOf(o);
    if (!destroyFx.empty()) {
        if (platform::Object* fx = engine().resources().instantiate(destroyFx)) {
            fx->position(o.position());
            fx->addComponent<M_AutoDestroy>(1.f);
        }
    }
    engine().destroy(&o);
}

// --- helpers ------------------------------------------------------------------------------------

platform::EventTrigger* M_EventTriggerHelper::AddTriggersListener(
    platform::Object* obj, platform::EventTriggerType eventID, std::function<void(platform::PointerEventData&)> action) {
    if (!obj) return nullptr;
    auto* trigger = obj->getComponent<platform::EventTrigger>();
    if (!trigger) trigger = obj->addComponent<platform::EventTrigger>();
    trigger->addEntry(eventID, [action = std::move(action)](platform::PointerEventData& e) {
        if (action) action(e);
    });
    return trigger;
}
