#pragma once
// The label a caller passes with an interstitial request; it only reaches the log.
#include <string_view>

enum class EnumInterstitial : int {
    game_reset = 0,
    game_passlevel = 1,
    game_fail = 2,
    adreward_no = 3,
};

std::string_view enumInterstitialName(EnumInterstitial from);
