#pragma once
// Put on an object that must outlive scene changes (the SDK's own objects): when it starts, the
// object is kept across every later scene load.
#include "platform/core/component.hpp"

namespace Tarnvale::Sdk::Base {

class DonotDestroyOnLoad : public platform::Component {
protected:
    void start() override;
};

} // namespace Tarnvale::Sdk::Base
