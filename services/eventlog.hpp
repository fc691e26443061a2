#pragma once
// The analytics vocabulary. Each member's name is the event name sent to analytics, and also the
// placement name of a rewarded video, so the name table below is the only place that spells them.
#include <optional>
#include <string_view>

enum class EVENTLOG : int {
    StartGame = 0,
    PassLevel = 1,
    PassLevel_Continue = 2,
    PassLevel_MoreCoin = 3,
    FailLevel = 4,
    FailLevel_Continue = 5,
    FailLevel_MoreCoin = 6,
    FailLevel_Revive = 7,
    SkipLevel = 8,
    OpenShop = 9,
    BuySkin = 10,
    RewardCard = 11,
    FristPlayTime = 12,
    FristClickRewardIcon = 13,
    MoreClickRewardIcon = 14,
    ResponseCode = 15,
    ReachLimit = 16,
    RewardLevel_Win = 17,
    RewardLevel_Revive = 18,
    FailRewardLevel_Replay = 19,
    FailRewardLevel_Continue = 20,
    PassRewardLevel_Continue = 21,
    AdReward_Free = 22,
    RewardLevel = 23,
    TaskReceiveCoin = 24,
    TaskReceiveMoney = 25,
    PrizeDraw_GetKeys = 26,
    FreeSkin_Get = 27,
    GoldDurian_MoreCoin = 28,
    GoldDurian_AdGetIn = 29,
    GoldDurian_In = 30,
};

inline constexpr int eventLogCount = 31;

// The member name exactly as analytics receives it; "" for a value outside the enumeration.
std::string_view eventLogName(EVENTLOG event);
std::optional<EVENTLOG> eventLogFromName(std::string_view name);
