/*
 * Creates a ring of icons under this object and moves each one in two chained tweens, first
 * outwards from the center, then to the target. The callbacks hold weak references and check them,
 * since an icon or the component may be gone when a tween ends. An icon counts as in flight from
 * its creation until its second tween completes, when it is destroyed.
 */
#include "reward_sdk/gift/coin_burst.hpp"

#include <cmath>
#include <string>

#include "platform/core/ease.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/tweens.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_tweens.hpp"

namespace Tarnvale::Sdk::Gift {

void CoinBurst::Play(int count) {
    platform::Vec2 goal{0.f};
    if (target) {
        // The icons are children of this object, so the goal is needed in its local space. It is
        // taken once per call; a target that moves later is not followed.
        const platform::Vec3 local = object().inverseTransformPoint(target->position());
        goal = {local.x, local.y};
    }
    // Evenly spread, not drawn: the game's random sequence stays the game's.
    constexpr float kTurn = 6.2831853f;
    for (int i = 0; i < count; ++i) {
        platform::Object* coin = engine().createObject("Coin" + std::to_string(i), &object());
        auto* rt = coin->addComponent<platform::RectTransform>();
        rt->sizeDelta({iconSize, iconSize});
        rt->anchoredPosition({0.f, 0.f});
        auto* img = coin->addComponent<platform::Image>();
        img->sprite(icon);
        img->raycastTarget(false);
        // The half step centers each icon in its slice: four icons leave at 45, 135, 225 and 315
        // degrees. A count of 0 never gets to this division.
        const float angle = kTurn * (float(i) + 0.5f) / float(count);
        // Three alternating distances, 0.6, 0.8 and 1.0 of the spread, which is 156, 208 and 260
        // at the default of 260.
        const float reach = spread * (0.6f + 0.4f * float(i % 3) / 2.f);
        const platform::Vec2 out{std::cos(angle) * reach, std::sin(angle) * reach};
        ++flying_;
        platform::Weak<CoinBurst> self(this);
        platform::Weak<platform::Object> coinRef(coin);
        platform::tw::anchorPos(*rt, out, burstSeconds).ease(platform::Ease::OutQuad).onComplete([self, coinRef, goal, i, flySeconds = flySeconds] {
            platform::Object* c = coinRef.get();
            if (!c) return;
            auto* r = c->getComponent<platform::RectTransform>();
            // The delay grows by 0.03 per icon, so they arrive one after another; icon 10 sets off
            // 0.3 later than icon 0.
            platform::tw::anchorPos(*r, goal, flySeconds)
                .ease(platform::Ease::InQuad)
                .delay(0.03f * float(i))
                .onComplete([self, coinRef] {
                    if (CoinBurst* b = self.get()) --b->flying_;
                    // The engine is reached through the icon, so cleaning up does not depend on
                    // the component still being there.
                    if (platform::Object* done = coinRef.get()) done->engine().destroy(done);
                });
        });
    }
}

} // namespace Tarnvale::Sdk::Gift
