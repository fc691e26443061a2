/*
 * Writes one ranking entry into a row's texts; each text is checked on its own, so a row that
 * lacks one still shows the others.
 */
#include "reward_sdk/gift/ranking_list_item.hpp"

#include <string>

#include "platform/ui/graphics.hpp"
#include "reward_sdk/gift/ranking_text.hpp"

namespace Tarnvale::Sdk::Gift {

void RankingListItem::Init(const RankingListItemData& data) {
    if (ranking) ranking->text(std::to_string(data.id));
    if (name) name->text(RankingText::RowName(data.name));
    if (date) date->text(std::to_string(data.day) + "/" + std::to_string(data.month));
    if (time) time->text(RankingText::Clean(data.hour));
    if (price) price->text(RankingText::Clean(data.withdraw_sun_money));
}

} // namespace Tarnvale::Sdk::Gift
