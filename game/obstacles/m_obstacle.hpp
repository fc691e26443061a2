#pragma once
// Everything the player meets on the road: fruit to cut, stones, bombs, lightning, money,
// potions, the reward-level entrance, the gold durian and the end line. The component gives its
// object an idle motion when it comes into the level and decides what the player's touch does.
//
// What the templates must hold for that:
//  - every obstacle: trigger colliders on the object itself (the player's "Entity" is tagged
//    "Player"); only those are switched off at the touch;
//  - fruit: first child the whole fruit, second child an inactive group of pieces, each with a
//    non-kinematic body (a kinematic one ignores the cut's explosion);
//  - Money: first child the coin that bobs; Money4 / Money10: one child per coin;
//  - Lightning and Bomb: the billboard child named "Sprite" (anywhere below); Lightning's first
//    child is switched on when it comes into the level;
//  - Stone: the mesh-shattering tool on the stone model (the object or a child).
#include <string>
#include <vector>

#include "game/data/obstacle_type.hpp"
#include "platform/core/component.hpp"
#include "platform/core/routine.hpp"

namespace platform {
class ComponentRegistry;
class Collider;
} // namespace platform

using game::OBSTACLETYPE;

class M_Obstacle : public platform::Component {
public:
    M_Obstacle() = default;

    OBSTACLETYPE obstacleType = OBSTACLETYPE::Apple;
    std::string destroyFx;          // effect template made where the player touched; "" for none
    std::string cutFx;              // effect template made at the obstacle; "" for none
    std::vector<std::string> decals; // texture paths the track builder picks from

    // True once a player's touch has been handled (colliders are off from then on).
    bool reacted() const { return reacted_; }

    // A configured idle duration scaled to the level's speed: faster levels move faster. A level
    // at the table's first speed keeps it; the result never drops below a tenth of it, since at
    // twice the first speed and beyond the plain rule gives zero or less (an endless zero-length
    // loop) and the obstacle would stall.
    static float scaledDuration(float configured, float levelSpeed, float firstSpeed);

    void onTriggerEnter(platform::Collider& other) override;

protected:
    void start() override;
    void onDestroy() override;

private:
    void startIdleMotion();
    void react(platform::Object& other);
    void enterRevive();
    void stopOwnAndSpriteTweens();
    platform::Object* sprite() const;
    platform::Routine cutRoutine();
    platform::Routine splitRoutine();

    bool reacted_ = false;
};

// "M_Obstacle": obstacleType (member name or number), destroyFx, cutFx (template paths), decals
// (texture paths).
void registerObstacleComponents(platform::ComponentRegistry& registry);
