#pragma once
// What travels on the UI event bus: the ids, the optional parameter record and the pooled event.
#include <cstdint>
#include <memory>
#include <string>

namespace Tarnvale::Sdk::Event {

enum class enMUIEventID : std::int32_t {
    None = 0, // carried by a pooled event while it is idle
    Reward_Status_Change = 1,
    MAX_Tag = 2, // size of the handler table; never dispatched
};

struct MUIColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
    friend bool operator==(const MUIColor&, const MUIColor&) = default;
};

// Generic payload a producer fills for one dispatch. Only bool_param1 carries meaning today
// (for Reward_Status_Change: whether the money display should be visible).
struct MUIEventParams {
    std::int32_t int_param1 = 0;
    std::int32_t int_param2 = 0;
    std::int64_t long_param1 = 0;
    std::int64_t long_param2 = 0;
    std::string str_gameType;
    bool bool_param1 = false;
    float float_param1 = 0.0f;
    MUIColor color_param1;
};

// Shared so a pooled event can keep the record of its last dispatch alive.
using MUIEventParamsPtr = std::shared_ptr<MUIEventParams>;

struct MUIEvent {
    enMUIEventID m_eventID = enMUIEventID::None;
    MUIEventParamsPtr m_eventParams; // may be null
    bool m_inUse = false;

    // Back to idle. The parameters are left alone: parameterless dispatches reuse whatever the
    // event last carried, and listeners of those must not read them.
    void Clear() {
        m_eventID = enMUIEventID::None;
        m_inUse = false;
    }
};

} // namespace Tarnvale::Sdk::Event
