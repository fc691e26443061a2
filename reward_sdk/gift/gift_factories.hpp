#pragma once
// Template factories of the reward SDK's dialog: the dialog, its card panel, the cash-out screens,
// the tips line, the balance badge and its drag behaviour.
namespace platform {
class ComponentRegistry;
}

namespace Tarnvale::Sdk::Gift {

void registerGiftComponents(platform::ComponentRegistry& registry);

} // namespace Tarnvale::Sdk::Gift
