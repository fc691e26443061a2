/*
 * Gives each interstitial origin its fixed log label; a value outside the enumeration leaves the
 * switch and yields "".
 */
#include "services/enum_interstitial.hpp"

std::string_view enumInterstitialName(EnumInterstitial from) {
    switch (from) {
    case EnumInterstitial::game_reset: return "game_reset";
    case EnumInterstitial::game_passlevel: return "game_passlevel";
    case EnumInterstitial::game_fail: return "game_fail";
    case EnumInterstitial::adreward_no: return "adreward_no";
    }
    return "";
}
