/*
 * Translates event values to analytics names and back through one table indexed by the
 * enumeration's number, so both directions agree.
 */
#include "services/eventlog.hpp"

#include <array>

namespace {
// Position is the key: "FailLevel" sits at index 4 because its member is 4, so a new member needs
// its name at the matching index.
constexpr std::array<std::string_view, eventLogCount> kNames{
    "StartGame", "PassLevel", "PassLevel_Continue", "PassLevel_MoreCoin", "FailLevel",
    "FailLevel_Continue", "FailLevel_MoreCoin", "FailLevel_Revive", "SkipLevel", "OpenShop",
    "BuySkin", "RewardCard", "FristPlayTime", "FristClickRewardIcon", "MoreClickRewardIcon",
    "ResponseCode", "ReachLimit", "RewardLevel_Win", "RewardLevel_Revive", "FailRewardLevel_Replay",
    "FailRewardLevel_Continue", "PassRewardLevel_Continue", "AdReward_Free", "RewardLevel",
    "TaskReceiveCoin", "TaskReceiveMoney", "PrizeDraw_GetKeys", "FreeSkin_Get",
    "GoldDurian_MoreCoin", "GoldDurian_AdGetIn", "GoldDurian_In"};
} // namespace

std::string_view eventLogName(EVENTLOG event) {
    const int i = static_cast<int>(event);
    return i >= 0 && i < eventLogCount ? kNames[std::size_t(i)] : std::string_view{};
}

// Compares exactly, case included; an unknown name gives nullopt.
std::optional<EVENTLOG> eventLogFromName(std::string_view name) {
    for (int i = 0; i < eventLogCount; ++i)
        if (kNames[std::size_t(i)] == name) return static_cast<EVENTLOG>(i);
    return std::nullopt;
}
