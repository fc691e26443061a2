#pragma once
#include <string>

#include "platform/core/component.hpp"
#include "platform/core/timers.hpp"

namespace platform {
class Object;
}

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
