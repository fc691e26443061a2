#pragma once
// One row of the ranking list: place, name, date, time and amount of one recent cash-out.
#include "platform/core/component.hpp"
#include "reward_sdk/gift/gift_card.hpp"

namespace platform {
class Text;
}

namespace Tarnvale::Sdk::Gift {

class RankingListItem : public platform::Component {
public:
    platform::Text* ranking = nullptr;
    platform::Text* name = nullptr;
    platform::Text* date = nullptr;
    platform::Text* time = nullptr;
    platform::Text* price = nullptr;

    // The place in decimal, the name cut to 10 characters and "..." from 12 on, the date as
    // day/month without leading zeros, time and amount as they came.
    void Init(const RankingListItemData& data);
};

} // namespace Tarnvale::Sdk::Gift
