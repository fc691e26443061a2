#pragma once
// Small helpers for scene objects shared by the SDK and the game.
#include <type_traits>

#include "platform/core/object.hpp"

namespace Tarnvale::Sdk::Base {

class Utils {
public:
    // The object's component of type T, added (default-constructed) when it has none, so callers
    // can attach behaviour to template objects without caring whether the template had it.
    // A null object gives null.
    template <class T>
    static T* GetOrAddComponent(platform::Object* object) {
        static_assert(std::is_base_of_v<platform::Component, T>);
        if (!object) {
            LogMissingObject();
            return nullptr;
        }
        if (T* found = object->getComponent<T>()) return found;
        return object->addComponent<T>();
    }

private:
    static void LogMissingObject();
};

} // namespace Tarnvale::Sdk::Base
