#pragma once
// What every game screen shares: it is a fixed object of the UI canvas, shown by activating it and
// hidden by deactivating it. Its work happens in two hooks, run at every activation and
// deactivation, and its button handlers are attached once, the first time it starts.
#include <memory>

#include "platform/core/component.hpp"
#include "platform/core/resources.hpp"

namespace platform {
class Object;
}

using SpritePtr = std::shared_ptr<const platform::Sprite>;

class ScreenComponent : public platform::Component {
public:
    ~ScreenComponent() override;

    // Active in the hierarchy: what the player sees.
    bool isShown() const;
    // Activates or deactivates the screen's object (which runs the hooks below).
    void setShown(bool shown);

protected:
    virtual void OnShown() {}
    virtual void OnHidden() {}
    // Button handlers are attached here, once.
    virtual void OnFirstStart() {}

    void onEnable() override { OnShown(); }
    void onDisable() override { OnHidden(); }
    void start() override { OnFirstStart(); }

private:
    bool videoAttached_ = false;

public:
    // Whether rewarded-video handlers of this screen are attached (one video at a time).
    bool videoAttached() const { return videoAttached_; }
    void videoAttached(bool on) { videoAttached_ = on; }
};
