// The reward SDK's reading of the server's answers: the body cipher's open, then the record of
// the call, then what the SDK does next with what it read (the date it shows, the names and texts
// of the ranking rows, the configuration it logs and looks modules up in).
//
// The first byte picks the call and the form of the rest:
//   bits 0-1: 0 "/time", 1 "/v2/user", 2 "/v2/config", 3 "/v2/winning";
//   bit 2:    set: the body as it arrives (sealed, except "/time", which is plain JSON);
//             clear: the opened text, so the JSON handling gets the fuzzer's whole attention.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "reward_sdk/common/common_util.hpp"
#include "reward_sdk/gift/gift_card.hpp"
#include "reward_sdk/gift/ranking_text.hpp"
#include "reward_sdk/gift/reward_gift_sdk.hpp"

namespace {

using namespace Tarnvale::Sdk::Gift;
using Tarnvale::Common::CommonUtil;

const std::string& key() {
    static const std::string k = CommonUtil::CommonKey("com.tarnvale.orchardrun.test", "0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    return k;
}

void readTime(std::string_view text) {
    if (auto answer = ParseServerDateTime(text)) (void)RewardGiftSDK::ServerDateText(answer->time);
}

void readUser(std::string_view text) {
    if (auto answer = ParseRetPostData(text)) (void)RankingText::Clean(answer->invite);
}

void readConfig(std::string_view text) {
    auto card = ParseGiftCard(text);
    if (!card) return;
    // The SDK logs the configuration it keeps in this form; reading it back must give the same.
    const std::string written = ToJsonText(*card);
    auto again = ParseGiftCard(written);
    if (!again || ToJsonText(*again) != written) std::abort();
    // Cards ask for a module by the number it is listed under.
    if (card->vice_model)
        for (const auto& [name, module] : *card->vice_model) {
            int id = 0;
            const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
            if (error != std::errc() || end != name.data() + name.size() || std::to_string(id) != name) continue;
            const ViceModel* found = card->FindViceModel(id);
            if (!found || found->name != module.name) std::abort();
        }
}

void readWinning(std::string_view text) {
    auto list = ParseRankingListData(text);
    if (!list) return;
    for (const auto& row : list->winning) {
        for (const std::string& shown : {RankingText::PodiumName(row.name), RankingText::RowName(row.name),
                                         RankingText::Clean(row.hour), RankingText::Clean(row.withdraw_sun_money)})
            if (RankingText::Clean(shown) != shown) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const int call = data[0] & 3;
    const bool sealed = data[0] & 4;
    std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::optional<std::string> text;
    if (call == 0 || !sealed) text = std::string(body);
    else if (!body.empty()) text = CommonUtil::DecryptBody(body, key());
    if (!text) return 0;

    switch (call) {
    case 0: readTime(*text); break;
    case 1: readUser(*text); break;
    case 2: readConfig(*text); break;
    default: readWinning(*text); break;
    }
    return 0;
}
