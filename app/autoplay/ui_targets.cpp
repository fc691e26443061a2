/*
 * Turns a press target's name into an object and presses it as a player would. A name goes first
 * to a table built once from the press table, then to the screens' own listed targets. A press
 * checks that the object can take it, raycasts at its centre, and taps if the hit lands on it;
 * otherwise it reports a covering dialog or clicks the button directly.
 */
#include "app/autoplay/ui_targets.hpp"

#include <algorithm>
#include <functional>
#include <map>

#include "app/autoplay/press_table.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_system.hpp"
#include "reward_sdk/base/base_dialog.hpp"
#include "screens/press_targets.hpp"

namespace autoplay {

namespace {

const std::map<std::string, PressFinder, std::less<>>& table() {
    static const std::map<std::string, PressFinder, std::less<>> t = [] {
        std::map<std::string, PressFinder, std::less<>> m;
        // emplace keeps the first entry for a repeated name, so a screen's finder wins over a gift
        // one.
        for (auto& [name, finder] : pressTable()) m.emplace(name, finder);
        return m;
    }();
    return t;
}

bool within(const platform::Object* hit, const platform::Object* target) {
    // Starts at the hit object itself, so a hit on a label inside a button counts as the button.
    for (const platform::Object* o = hit; o; o = o->parent())
        if (o == target) return true;
    return false;
}

// The dialog that `hit` belongs to, if any.
const platform::Object* dialogOf(const platform::Object* hit) {
    for (const platform::Object* o = hit; o; o = o->parent())
        if (o->getComponent<Tarnvale::Sdk::Base::BaseDialog>()) return o;
    return nullptr;
}

} // namespace

platform::Object* findPressTarget(std::string_view name) {
    auto it = table().find(name);
    if (it == table().end()) return screens::listedPressTarget(name);
    // The finder runs on each lookup; only the finders are cached, not the objects they return.
    return it->second();
}

std::vector<std::string> pressTargetNames() {
    std::vector<std::string> out;
    // Names come out sorted, without those that only the listed targets resolve.
    for (const auto& [name, finder] : table()) out.push_back(name);
    return out;
}

bool knownPressTarget(std::string_view name) {
    if (table().find(name) != table().end()) return true;
    bool known = false;
    screens::listedPressTarget(name, &known);
    return known;
}

bool pressable(const platform::Object* target) {
    if (!target || target->destroyed() || !target->activeInHierarchy()) return false;
    if (auto* s = target->getComponent<platform::Selectable>()) return s->isInteractable();
    // An object with no Selectable passes on being active alone.
    return true;
}

platform::Vec2 screenCentre(const platform::Object& target) {
    if (auto* rect = target.getComponent<platform::RectTransform>()) {
        const platform::UiRect r = rect->screenRect();
        // A rect at x 100 with width 50 gives 125.
        return platform::Vec2(r.x + r.width / 2.f, r.y + r.height / 2.f);
    }
    const platform::Vec3 p = target.position();
    return platform::Vec2(p.x, p.y);
}

PressResult press(platform::Engine& engine, platform::Object* target) {
    if (!target) return PressResult::NoTarget;
    if (!pressable(target)) return PressResult::NotShown;
    auto& ui = engine.system<platform::UiSystem>();
    const platform::Vec2 at = screenCentre(*target);
    const platform::RaycastResult hit = ui.raycast(at);
    if (hit && within(hit.object, target)) {
        // A finger id of its own, so a finger the script holds down elsewhere is not disturbed.
        ui.tap(at, 11);
        return PressResult::Tapped;
    }
    // A dialog blocks what lies below it; the fallback below is for decorations over a button.
    if (const platform::Object* dialog = hit ? dialogOf(hit.object) : nullptr; dialog && !within(target, dialog))
        return PressResult::Covered;
    // Reached when the raycast hits nothing, something outside a dialog, or the target's own
    // dialog.
    if (auto* button = target->getComponent<platform::Button>()) {
        button->click();
        return PressResult::Clicked;
    }
    return PressResult::NotShown;
}

} // namespace autoplay
