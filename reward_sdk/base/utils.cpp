/*
 * Reports a null object for GetOrAddComponent, keeping the logger out of the header.
 */
#include "reward_sdk/base/utils.hpp"

#include "reward_sdk/base/log_sdk.hpp"

namespace Tarnvale::Sdk::Base {

void Utils::LogMissingObject() { LogSdk::LogError("Utils.GetOrAddComponent: no object given"); }

} // namespace Tarnvale::Sdk::Base
