/*
 * Runs a draw in which a key opens a box for either a skin or coins. OnShown closes the boxes,
 * picks the one skin on offer and resets the counts. The draw button and a finger on a closed box
 * both end in Draw, which spends a key, rolls the prize and has RandomOpenPrize reveal it. With no
 * keys left, Draw asks for a video instead, and ADComplete adds the keys. useKeyCount holds the
 * draws made in this showing and decides the odds, the button's state and whether leaving needs a
 * confirmation.
 */
#include "screens/prize_draw_ui.hpp"

#include <algorithm>
#include <string>

#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "game/scene/m_event_trigger_helper.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/random.hpp"
#include "platform/core/resources.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/event_trigger.hpp"
#include "platform/ui/graphics.hpp"
#include "reward_sdk/base/log_sdk.hpp"
#include "screens/m_guide_ui.hpp"
#include "screens/m_ui.hpp"
#include "screens/reward_tips_ui.hpp"
#include "screens/screen_util.hpp"

using Tarnvale::Sdk::Base::LogSdk;

namespace {

// Positions of the two children inside a box. They are found by position and not by name, so the
// layout has to keep this order.
constexpr std::size_t kContent = 0;
constexpr std::size_t kLid = 1;

platform::Object* child(const platform::Object& o, std::size_t i) {
    const auto& kids = o.children();
    return i < kids.size() ? kids[i] : nullptr;
}

// Every shop row the player does not own, in table order.
std::vector<game::M_ShopItemCell> unownedSkins() {
    std::vector<game::M_ShopItemCell> pool;
    M_SceneManager* m = screens::manager();
    // Without a manager the pool is empty, just as when every skin is owned, and OnShown then
    // offers coins alone.
    if (!m) return pool;
    const auto& owned = screens::data().haveSkinId;
    for (const auto& row : m->shopItemCells)
        if (std::find(owned.begin(), owned.end(), row.id) == owned.end()) pool.push_back(row);
    return pool;
}

} // namespace

std::vector<platform::Object*> PrizeDrawUI::boxes() const {
    if (!gride) return {};
    return gride->children();
}

int PrizeDrawUI::boxCount() const { return int(boxes().size()); }

// The lid's own active flag is the record of whether a box is open; nothing else stores it. A box
// without a lid child counts as open, so it is never picked for a prize.
bool PrizeDrawUI::isOpen(const platform::Object& box) {
    platform::Object* lid = child(box, kLid);
    return !lid || !lid->activeSelf();
}

int PrizeDrawUI::openedCount() const {
    int n = 0;
    for (auto* b : boxes()) n += isOpen(*b);
    return n;
}

void PrizeDrawUI::OnFirstStart() {
    // Handlers are added once per object; adding them again on a later start would make one press
    // spend two keys.
    if (listening_) return;
    listening_ = true;
    if (btn_close) btn_close->onClick().add([this] { CloseTips(); }, this);
    if (btn_draw) btn_draw->onClick().add([this] { Draw(); }, this);
    if (closeTipsUI) {
        if (auto* stay = closeTipsUI->find("BG/Btn_Continue"))
            if (auto* b = stay->getComponent<platform::Button>())
                b->onClick().add([this] { screens::setActive(closeTipsUI, false); }, this);
        if (auto* leave = closeTipsUI->find("BG/Btn_Close"))
            if (auto* b = leave->getComponent<platform::Button>()) b->onClick().add([this] { Close(); }, this);
    }
    // A finger on a closed box spends a key on it, as the draw button does.
    for (auto* box : boxes())
        M_EventTriggerHelper::AddTriggersListener(box, platform::EventTriggerType::PointerClick,
                                                  [this, box](platform::PointerEventData&) { pressBox(box); });
}

// Draw takes no argument, so the pressed box travels in chosen_, which RandomOpenPrize reads. It
// is cleared straight after, so a later press of the button picks at random again. If Draw has to
// ask for a video, the choice is dropped and no box opens.
void PrizeDrawUI::pressBox(platform::Object* box) {
    if (!box || isOpen(*box) || (btn_draw && !btn_draw->isInteractable())) return;
    screens::playAudio(AUDIOTYPE::ButtonClick);
    chosen_ = box;
    Draw();
    chosen_ = nullptr;
}

void PrizeDrawUI::OnShown() {
    screens::setActive(closeTipsUI, false);
    const auto all = boxes();
    // The layout's colour of a closed box, taken before any box was opened.
    if (closedColours_.size() != all.size()) {
        // Taken again just when the number of boxes differs. On a later showing the opened boxes
        // are still white from RandomOpenPrize, and reading them then would store white as the
        // closed colour.
        closedColours_.clear();
        for (auto* b : all) {
            auto* img = b->getComponent<platform::Image>();
            closedColours_.push_back(img ? img->color() : platform::Color{1.f, 1.f, 1.f, 1.f});
        }
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        screens::setActive(child(*all[i], kLid), true);
        screens::setActive(child(*all[i], kContent), false);
        if (auto* img = all[i]->getComponent<platform::Image>()) img->color(closedColours_[i]);
    }

    const auto pool = unownedSkins();
    if (pool.empty()) {
        prize.reset();
        if (prizeIcon) prizeIcon->sprite(SomeCoin_Icon);
    } else {
        // The skin is settled here, before any key is spent, so the icon on display and the skin
        // that can be won are the same.
        prize = pool[std::size_t(engine().random().range(0, int(pool.size())))];
        if (prizeIcon) prizeIcon->sprite(engine().resources().sprite("ShopItem/Icon/" + prize->icon));
    }

    useKeyCount = 0;
    winPrize = false;
    Refresh();
    if (btn_draw) screens::pulse(btn_draw->object(), 1.1f, 1.f);
}

void PrizeDrawUI::OnHidden() {
    // A key video still out when the draw goes pays nothing here any more.
    if (videoAttached()) screens::detachRewardVideo(*this);
    if (!btn_draw) return;
    // Ends the pulse that OnShown started and undoes whatever scale it had reached.
    screens::stopTweens(&btn_draw->object());
    btn_draw->object().localScale(platform::Vec3(1.f));
}

void PrizeDrawUI::Refresh() {
    if (M_UI::ins && M_UI::ins->guideUI) M_UI::ins->guideUI->RefreshKeys();
    const int keys = screens::data().keyNum;
    screens::setText(playerKeysNum, "x" + std::to_string(keys));
    if (!btn_draw) return;
    // Each draw stands for one box, so the button goes off once as many draws have been made as
    // there are boxes.
    if (useKeyCount >= boxCount()) {
        btn_draw->interactable(false);
        return;
    }
    btn_draw->interactable(true);
    platform::Object& b = btn_draw->object();
    // With no keys the button becomes the video offer, and its "x3" matches the three keys
    // ADComplete adds. Change the two together.
    screens::setActive(b.find("AD"), keys <= 0);
    if (auto* num = b.find("Num")) screens::setText(num->getComponent<platform::Text>(), keys <= 0 ? "x3" : "Draw");
}

void PrizeDrawUI::Draw() {
    auto& d = screens::data();
    M_SceneManager* m = screens::manager();
    // The test for an empty skin list has to come before the lookup below, because entries.back()
    // needs at least one entry.
    if (d.keyNum <= 0 || !m || m->drawConfigure.skin.empty()) {
        LogSdk::LogError("看广告给钥匙");
        screens::askRewardVideo(
            *this, EVENTLOG::PrizeDraw_GetKeys, [this](const std::string& from) { ADComplete(from); },
            [this](const std::string& from) { ADClose(from); });
        return;
    }
    // Every box open: the key stays with the player (the button is off by then anyway).
    if (useKeyCount >= boxCount()) {
        LogSdk::LogError("奖品已经抽完了");
        return;
    }
    d.keyNum -= 1;

    const auto& entries = m->drawConfigure.skin;
    // The odds depend on how many skins the player has already won by drawing. A count without a
    // row of its own takes the last row: with rows for 0, 1 and 2, a count of 5 uses the row for
    // 2.
    auto entry = std::find_if(entries.begin(), entries.end(),
                              [&](const game::M_Draw_Skin& s) { return s.getSkinNumByDraw == d.getSkinNumByDraw; });
    const game::M_Draw_Skin& odds = entry != entries.end() ? *entry : entries.back();

    auto& random = engine().random();
    // An odds list shorter than the row of boxes gives the keys past its end no chance of the skin.
    const float chance = std::size_t(useKeyCount) < odds.skinProbability.size()
                             ? odds.skinProbability[std::size_t(useKeyCount)]
                             : 0.f;
    const float r = random.range(0.f, 100.f);
    // Chances are percentages, so 25 wins about one roll in four. winPrize allows one skin per
    // showing, and prize is empty when there was no skin left to offer.
    if (r <= chance && !winPrize && prize) {
        LogSdk::LogError("抽中了皮肤");
        screens::playAudio(AUDIOTYPE::GetSkin);
        d.haveSkinId.push_back(prize->id);
        d.getSkinNumByDraw += 1;
        screens::saveData();
        // The -1 stands for a skin, since RandomOpenPrize captions any number of 0 or less as one.
        RandomOpenPrize(prizeIcon ? prizeIcon->sprite() : nullptr, -1);
        winPrize = true;
    } else {
        const auto& coins = m->drawConfigure.coin;
        const std::size_t n = std::min(coins.probability.size(), coins.getCoinNum.size());
        // Each row rolls its own number and the first to pass pays, so the order of the rows
        // matters: with chances of 30 and 100, the first pays about 30 times in a hundred and the
        // second the other 70. The shorter of the two lists sets the limit, so both can be
        // indexed.
        for (std::size_t i = 0; i < n; ++i) {
            if (random.range(0.f, 100.f) > coins.probability[i]) continue;
            const int amount = coins.getCoinNum[i];
            LogSdk::LogError("没有抽中皮肤，随机给钱：", amount);
            m->addCoin(amount);
            RandomOpenPrize(SomeCoin_Icon, amount);
            break;
        }
    }
    // Moved on after the roll, so the first draw uses the chance at position 0 and the second the
    // one at position 1.
    useKeyCount += 1;
    screens::saveData();
    Refresh();
}

void PrizeDrawUI::RandomOpenPrize(SpritePtr icon, int num) {
    LogSdk::LogError("随机开箱子");
    std::vector<platform::Object*> closed;
    for (auto* b : boxes())
        if (!isOpen(*b)) closed.push_back(b);
    if (closed.empty()) return;
    platform::Object* box = nullptr;
    // A pressed box is used if it is still closed; otherwise one of the closed boxes is picked at
    // random.
    if (chosen_ && std::find(closed.begin(), closed.end(), chosen_) != closed.end()) box = chosen_;
    else box = closed[std::size_t(engine().random().range(0, int(closed.size())))];

    // The opened box turns white and stays so until OnShown puts the stored closed colour back.
    if (auto* img = box->getComponent<platform::Image>()) img->color(platform::Color{1.f, 1.f, 1.f, 1.f});
    screens::setActive(child(*box, kLid), false);
    platform::Object* content = child(*box, kContent);
    screens::setActive(content, true);
    const std::string caption = num <= 0 ? std::string("Super Skin") : "+" + std::to_string(num);
    if (content) {
        if (auto* pic = content->getComponentInChildren<platform::Image>(true)) pic->sprite(icon);
        screens::setText(content->getComponentInChildren<platform::Text>(true), caption);
    }
    RewardTipsUI::ShowBanner(icon, caption);
}

void PrizeDrawUI::CloseTips() {
    screens::playAudio(AUDIOTYPE::ButtonClick);
    // The confirmation is for leaving with draws still to make; once they are used up, the screen
    // closes at once.
    if (useKeyCount >= boxCount()) {
        Close();
        return;
    }
    screens::setActive(closeTipsUI, true);
}

void PrizeDrawUI::Close() {
    // Leaving gives up the unused keys: a player with 2 left is saved with 0. The guide screen's
    // key display is refreshed afterwards so that it agrees.
    screens::data().keyNum = 0;
    screens::saveData();
    if (M_UI::ins && M_UI::ins->guideUI) M_UI::ins->guideUI->RefreshKeys();
    setShown(false);
}

void PrizeDrawUI::ADComplete(const std::string&) {
    screens::detachRewardVideo(*this);
    screens::data().keyNum += 3;
    screens::saveData();
    // Brings the button back from the video offer to "Draw". No box is opened by itself; the
    // player presses again to spend a key.
    Refresh();
}

void PrizeDrawUI::ADClose(const std::string&) { screens::detachRewardVideo(*this); }
