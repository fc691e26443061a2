#include "screens/screen_component.hpp"

#include "platform/core/object.hpp"
#include "screens/screen_util.hpp"

ScreenComponent::~ScreenComponent() {
    // A video still out must not call back into a screen that is gone.
    if (videoAttached_) screens::detachRewardVideo(*this);
}

bool ScreenComponent::isShown() const { return object().activeInHierarchy(); }

void ScreenComponent::setShown(bool shown) { object().setActive(shown); }
