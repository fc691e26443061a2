/*
 * Turns the animator's current state and progress into a panel scale and a group alpha, once on
 * awake and then in each late update. In other states both are held at 1.
 */
#include "reward_sdk/gift/dialog_pop.hpp"

#include <algorithm>

#include "platform/core/ease.hpp"
#include "platform/core/object.hpp"
#include "platform/ui/animator.hpp"
#include "platform/ui/graphics.hpp"

namespace Tarnvale::Sdk::Gift {

void DialogPop::awake() {
    if (!animator) animator = object().getComponent<platform::Animator>();
    apply();
}

void DialogPop::lateUpdate() { apply(); }

void DialogPop::apply() {
    if (!animator) return;
    const float t = std::clamp(animator->normalizedTime(), 0.f, 1.f);
    float scale = 1.f, alpha = 1.f;
    if (animator->isName(openState)) {
        // Scale starts at 0.6 and overshoots 1 before settling; alpha is full by half time.
        scale = 0.6f + 0.4f * platform::evaluate(platform::Ease::OutBack, t);
        alpha = std::min(1.f, t * 2.f);
    } else if (animator->isName(hideState)) {
        scale = 1.f - 0.25f * platform::evaluate(platform::Ease::InQuad, t);
        alpha = 1.f - t;
    }
    if (panel) panel->localScale(platform::Vec3(scale));
    if (group) group->alpha(alpha);
}

} // namespace Tarnvale::Sdk::Gift
