/*
 * Checks two scene helpers against a real engine: fetching a component or adding it when absent,
 * and keeping an object alive across scene loads. Each test builds what it needs in its own Engine
 * or passes null, so no objects are shared between tests.
 */
#include "reward_sdk/base/donot_destroy_on_load.hpp"
#include "reward_sdk/base/utils.hpp"

#include <gtest/gtest.h>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"

namespace {

using Tarnvale::Sdk::Base::DonotDestroyOnLoad;
using Tarnvale::Sdk::Base::Utils;

struct Drag : platform::Component {
    int value = 0;
};
// A second component type, there to show that adding a Drag neither replaces nor duplicates
// unrelated components.
struct Other : platform::Component {};

TEST(UtilsGetOrAddComponent, AddsOnceThenReturnsTheSameComponent) {
    platform::Engine engine;
    platform::Object* badge = engine.createObject("MoneyUI");
    badge->addComponent<Other>();

    Drag* first = Utils::GetOrAddComponent<Drag>(badge);
    ASSERT_NE(first, nullptr);
    first->value = 7;
    Drag* second = Utils::GetOrAddComponent<Drag>(badge);
    EXPECT_EQ(second, first);
    // Equal pointers alone would not reveal a spare second Drag on the object; the count does.
    EXPECT_EQ(badge->getComponents<Drag>().size(), 1u);
    EXPECT_EQ(badge->getComponents<Other>().size(), 1u);

    // A component already on a template object is found, not duplicated.
    platform::Object* prepared = engine.createObject("Prepared");
    Drag* existing = prepared->addComponent<Drag>();
    EXPECT_EQ(Utils::GetOrAddComponent<Drag>(prepared), existing);
}

TEST(UtilsGetOrAddComponent, NullObjectGivesNull) {
    // Keeps anything the null call may log out of the test output.
    platform::Log::setConsole(false);
    EXPECT_EQ(Utils::GetOrAddComponent<Drag>(nullptr), nullptr);
    platform::Log::setConsole(true);
}

TEST(DonotDestroyOnLoadTest, ObjectSurvivesSceneLoadsOnceStarted) {
    platform::Engine engine;
    platform::Object* kept = nullptr;
    platform::Object* plain = nullptr;
    engine.registerScene(0, "Game", [&](platform::Engine& e) {
        kept = e.createObject("RewardGiftSDK");
        kept->addComponent<DonotDestroyOnLoad>();
        plain = e.createObject("Level");
    });
    engine.registerScene(1, "Other", nullptr);
    engine.loadScene(0);
    // Weak references can still be asked after the load, when the raw pointer to a destroyed
    // object would dangle.
    platform::Weak<platform::Object> keptRef(kept), plainRef(plain);
    engine.step(0.016f); // start runs

    engine.loadScene(1);
    engine.step(0.016f);
    EXPECT_TRUE(keptRef) << "kept object was destroyed by the scene load";
    EXPECT_FALSE(plainRef);
}

} // namespace
