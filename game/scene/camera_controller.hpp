#pragma once
// Small pieces of the game scene: the camera that follows the player along the road, components
// that templates carry (hide by the camera's view, destroy after a delay), and two helpers.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/math.hpp"
#include "platform/core/random.hpp"
#include "platform/core/timers.hpp"
#include "platform/ui/event_trigger.hpp"

namespace platform {
class ComponentRegistry;
class EventTrigger;
} // namespace platform

// Follows the player's z after all movement of the frame; never moves sideways.
class CameraController : public platform::Component {
public:
    platform::Vec3 pos{0.f};

protected:
    void lateUpdate() override;
};

// Shows the sibling "Box" only while the camera is in front of this object, and hides the
// object's renderers while no camera sees them.
class M_AutoHideByCamera : public platform::Component {
public:
    platform::Object* m_Transform = nullptr;

protected:
    void start() override;
    void update() override;
    void onDestroy() override;
};

// Destroys its object `destroyTime` seconds after it starts (never when negative), leaving an
// optional effect behind that cleans itself up a second later.
class M_AutoDestroy : public platform::Component {
public:
    M_AutoDestroy() = default;
    explicit M_AutoDestroy(float seconds) : destroyTime(seconds) {}

    float destroyTime = 0.f;
    std::string destroyFx; // template path; "" for none
    platform::Object* m_Transform = nullptr;

    void DestroySelf();

protected:
    void start() override;

private:
    platform::TimerId timer_ = 0;
};

struct M_EventTriggerHelper {
    // Gives `obj` an event trigger when it has none and appends an entry of `eventID` calling `action`.
    static platform::EventTrigger* AddTriggersListener(platform::Object* obj, platform::EventTriggerType eventID,
                                                       std::function<void(platform::PointerEventData&)> action);
};

struct M_List {
    // Each position in turn swaps with a position drawn from the whole list.
    template <class T>
    static void Shuffle(std::vector<T>& list, platform::Random& random) {
        const int n = int(list.size());
        for (int i = 0; i < n; ++i) {
            const int j = random.range(0, n);
            if (j != i) std::swap(list[std::size_t(i)], list[std::size_t(j)]);
        }
    }
};

// "CameraController": pos. "M_AutoHideByCamera". "M_AutoDestroy": destroyTime, destroyFx.
void registerSceneHelperComponents(platform::ComponentRegistry& registry);
