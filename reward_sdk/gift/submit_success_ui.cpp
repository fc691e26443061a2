/*
 * Puts the support sentence together and gives both buttons the same close action. Show reads the
 * address from the reward SDK's data when it is called and passes it through SupportAddress first,
 * so later changes to that data appear only after another Show.
 */
#include "reward_sdk/gift/submit_success_ui.hpp"

#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/utf8_text.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "reward_sdk/gift/reward_gift_sdk.hpp"

namespace Tarnvale::Sdk::Gift {

SubmitSuccessUI* SubmitSuccessUI::instance = nullptr;

std::string SubmitSuccessUI::SupportAddress(std::string_view text) {
    // Control characters and the direction marks would garble or reorder the sentence around the
    // address.
    std::size_t dropped = 0;
    std::string out = platform::utf8::clean(text, std::string_view::npos, &dropped);
    if (dropped)
        platform::Log::warning(platform::cat("gift card dialog: ", dropped,
                                             " control characters dropped from the support address"));
    if (out.size() > kMaxAddressBytes) {
        // Steps back while the first byte to be cut off is a UTF-8 continuation byte. If a
        // two-byte character fills bytes 253 and 254, out[254] is its second byte, so cut becomes
        // 253 and the character goes whole.
        std::size_t cut = kMaxAddressBytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut; // whole characters only
        platform::Log::warning(platform::cat("gift card dialog: the support address of ", out.size(),
                                             " bytes is cut to ", cut));
        out.resize(cut);
    }
    return out;
}

void SubmitSuccessUI::awake() { instance = this; }
void SubmitSuccessUI::onDestroy() {
    // Another dialog may have woken before this one is destroyed; its pointer has to stay.
    if (instance == this) instance = nullptr;
}

void SubmitSuccessUI::Show(std::function<void()> CloseCallback) {
    // The address is the server's; without a configuration the sentence stands alone.
    const RewardGiftSDK* sdk = RewardGiftSDK::Ins();
    const std::string address = sdk && sdk->rewardData ? sdk->rewardData->email : std::string();
    if (txtEmail) txtEmail->text(kSupportSentence + SupportAddress(address));
    for (platform::Button* b : {btnSubmit, BtnBack}) {
        if (!b) continue;
        // Show can run again on the same dialog; without this, a press would also run the earlier
        // callback.
        b->onClick().removeAll();
        if (CloseCallback) b->onClick().add(CloseCallback, this);
    }
}

} // namespace Tarnvale::Sdk::Gift
