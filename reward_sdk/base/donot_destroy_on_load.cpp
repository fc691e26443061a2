/*
 * Asks the engine at start to keep the component's object across scene loads.
 */
#include "reward_sdk/base/donot_destroy_on_load.hpp"

#include "platform/core/engine.hpp"

namespace Tarnvale::Sdk::Base {

void DonotDestroyOnLoad::start() { engine().dontDestroyOnLoad(&object()); }

} // namespace Tarnvale::Sdk::Base
