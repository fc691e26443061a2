#pragma once
// The decoration of a collected card: currency icons burst out of the panel and fly to the
// balance line. Purely for the eye; the icons are children of this object and go with it.
#include <memory>

#include "platform/core/component.hpp"

namespace platform {
class Object;
struct Sprite;
} // namespace platform

namespace Tarnvale::Sdk::Gift {

class CoinBurst : public platform::Component {
public:
    std::shared_ptr<const platform::Sprite> icon;
    platform::Object* target = nullptr; // where the icons fly; their burst point when null
    float iconSize = 90.f;
    float spread = 260.f;
    float burstSeconds = 0.25f;
    float flySeconds = 0.45f;

    void Play(int count);
    // Icons in flight.
    int Flying() const { return flying_; }

private:
    int flying_ = 0;
};

} // namespace Tarnvale::Sdk::Gift
