/*
 * Builds and runs the skin shop. Opening widens the background from zero and creates pages from a
 * template, and each visible cell receives one row of the manager's shop list. A tap on a cell
 * selects an owned skin, buys it, or reports through M_ShopUI why it cannot be bought. The saved
 * data holds the owned ids and the selected one, and the marks on the cells are rebuilt from it at
 * each opening. Closing folds the background and then destroys the pages.
 */
#include "screens/m_shop_ui.hpp"

#include <algorithm>

#include "game/data/m_player_data.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"

#include <nlohmann/json.hpp>
#include "platform/core/tween_object.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_tweens.hpp"
#include "screens/reward_tips_ui.hpp"
#include "screens/screen_util.hpp"
#include "services/m_sdk.hpp"

namespace {

// Lets the page lists skip objects already destroyed that their parent may still name as children.
bool live(const platform::Object* o) { return o && !o->destroyed(); }

void show(platform::Image* image, bool on) {
    if (image) image->object().setActive(on);
}

} // namespace

// --- a cell ----------------------------------------------------------------------------------

platform::Button* M_ShopItemCellUI::button() const { return object().getComponent<platform::Button>(); }

// Tests the cell's own switch and not its parent's, so cells on a page that is turned away still
// count, while the surplus cells of the last page do not.
bool M_ShopItemCellUI::visible() const { return live(&object()) && object().activeSelf(); }

void M_ShopItemCellUI::Init(const game::M_ShopItemCell& row, M_ShopUI& shop) {
    shop_ = &shop;
    // The row is kept in data, and OnTap later reads the id, the price and the reward flag from
    // there.
    data = row;
    if (icon) icon->sprite(engine().resources().sprite("ShopItem/Icon/" + row.icon));
    // A task reward has no price: its tag says where it comes from instead of "$0".
    if (coin) {
        screens::setText(coin->object().getComponentInChildren<platform::Text>(true),
                         row.isAdReward ? std::string(taskRewardTag) : "$" + std::to_string(row.coin));
        screens::setActive(coin->object().findChild("Coin"), !row.isAdReward);
    }
    if (!listening_) {
        listening_ = true;
        if (platform::Button* b = button()) b->onClick().add([this] { OnTap(); }, this);
    }
}

// Changes the marks on this cell and leaves the saved data alone; the id is added to haveSkinId in
// OnTap.
void M_ShopItemCellUI::Have() {
    isHave = true;
    show(select, false);
    show(have, true);
    show(coin, false);
}

void M_ShopItemCellUI::Select() {
    // Clearing comes first because it includes this cell: run after the lines below, it would take
    // away the mark just set.
    if (shop_) shop_->UnSelectAll();
    isHave = true;
    isSelect = true;
    show(select, true);
    show(have, true);
    show(coin, false);
    // The choice is stored and saved before initSkin is called. Opening the shop also comes
    // through here for the skin already selected, and writes the same id again.
    screens::data().selectSkinId = data.id;
    screens::saveData();
    if (M_SceneManager* m = screens::manager()) m->initSkin();
}

void M_ShopItemCellUI::UnSelect() {
    isSelect = false;
    show(select, false);
    // The owned mark on a skin not owned would tell the player it is theirs.
    show(have, isHave);
    show(coin, !isHave);
}

void M_ShopItemCellUI::OnTap() {
    screens::playAudio(AUDIOTYPE::ButtonClick);
    // An owned skin leaves here, so it is not paid for again and its id is not added a second
    // time.
    if (isHave) {
        Select();
        return;
    }
    if (data.isAdReward) {
        if (shop_) shop_->BuyFail("Task Rewards");
        return;
    }
    auto& d = screens::data();
    const std::string shopId = std::to_string(data.id);
    // The exact price is enough: 100 coins buy a skin for 100 and leave 0.
    if (d.coin >= data.coin) {
        M_SDK::EventLog(EVENTLOG::BuySkin, {{"shopId", shopId}, {"Result", "Success"}});
        platform::Log::info("钱够直接购买");
        screens::playAudio(AUDIOTYPE::GetSkin);
        // The id is added before the coins are taken, so the save in the branch without a manager
        // holds both changes. Select below saves once more with the new choice.
        d.haveSkinId.push_back(data.id);
        if (M_SceneManager* m = screens::manager()) m->addCoin(-data.coin);
        else {
            d.coin -= data.coin;
            screens::saveData();
        }
        Select();
        if (shop_) shop_->BuyComplete(icon ? icon->sprite() : nullptr);
        return;
    }
    M_SDK::EventLog(EVENTLOG::BuySkin, {{"shopId", shopId}, {"Result", "Fail"}});
    if (shop_) shop_->BuyFail("");
}

// --- a page ----------------------------------------------------------------------------------

void M_ShopItemUI::setItemCount(int itemCount) {
    // Zero means a full page and not an empty one: 12 rows at 6 per page leave a remainder of 0,
    // and all six cells stay. With 14 rows the remainder is 2, and children 2 to 5 are switched
    // off.
    if (itemCount <= 0) return;
    const int n = object().childCount();
    for (int i = itemCount; i < n; ++i) object().child(i)->setActive(false);
}

// Includes cells that setItemCount switched off; M_ShopUI::cells filters those out.
std::vector<M_ShopItemCellUI*> M_ShopItemUI::cells() const {
    std::vector<M_ShopItemCellUI*> out;
    for (platform::Object* child : object().children())
        if (auto* c = child->getComponent<M_ShopItemCellUI>()) out.push_back(c);
    return out;
}

// --- the shop --------------------------------------------------------------------------------

void M_ShopUI::OnFirstStart() {
    if (listening_) return;
    listening_ = true;
    if (Mask) Mask->onClick().add([this] { Close(); }, this);
    if (btn_Close)
        btn_Close->onClick().add(
            [this] {
                screens::playAudio(AUDIOTYPE::ButtonClick);
                Close();
            },
            this);
    if (btn_Prev)
        btn_Prev->onClick().add(
            [this] {
                screens::playAudio(AUDIOTYPE::ButtonClick);
                // No range check is needed here or in the next button's handler, since showPage
                // clamps the index.
                showPage(page_ - 1);
            },
            this);
    if (btn_Next)
        btn_Next->onClick().add(
            [this] {
                screens::playAudio(AUDIOTYPE::ButtonClick);
                showPage(page_ + 1);
            },
            this);
}

void M_ShopUI::OnShown() {
    screens::stopTweens(&object());
    object().localScale(platform::Vec3(1.f));
    if (tips) {
        // A message left from the last visit is cleared together with its timer, which would
        // otherwise start the slide out during this one.
        screens::stopTweens(&tips->object());
        tips->alpha(0.f);
    }
    if (tipsTimer_) engine().timers().cancel(tipsTimer_);
    tipsTimer_ = 0;
    if (BG) {
        auto& rt = platform::RectTransform::of(BG->object());
        // Stops a closing fold that is still running, so its completion does not destroy the pages
        // built below.
        screens::stopTweens(&BG->object());
        rt.sizeDelta(platform::Vec2(0.f, rt.sizeDelta().y));
        fitContent();
        platform::tw::sizeDelta(rt, platform::Vec2(openWidth, rt.sizeDelta().y), openSeconds)
            .ease(platform::Ease::InQuint)
            .onStep([this] { fitContent(); });
    }
    buildPages();
}

// The pages stay until the fold has finished, so the player sees them shrink with the background.
// Without a background there is nothing to wait for, and everything goes at once.
void M_ShopUI::Close() {
    if (!BG) {
        destroyPages();
        setShown(false);
        return;
    }
    auto& rt = platform::RectTransform::of(BG->object());
    screens::stopTweens(&BG->object());
    platform::tw::sizeDelta(rt, platform::Vec2(0.f, rt.sizeDelta().y), openSeconds)
        .ease(platform::Ease::InQuint)
        .onStep([this] { fitContent(); })
        .onComplete([this] {
            destroyPages();
            setShown(false);
        });
}

void M_ShopUI::fitContent() {
    if (!Content || !BG) return;
    const float w = platform::RectTransform::of(BG->object()).sizeDelta().x;
    // Squeezes the content in step with the background: at a width of 200 with an openWidth of 800
    // the x scale is 0.25. The clamp holds it between 0 and 1.
    Content->localScale(platform::Vec3(std::clamp(w / openWidth, 0.f, 1.f), 1.f, 1.f));
}

// Counts the children listed in the template's data, so no page has to be created first. The
// template is loaded once and kept. The result is 0 when it cannot be had or lists no children,
// and buildPages then stops.
int M_ShopUI::cellsPerPage() {
    if (!pageTemplate_ && !shopItemPre.empty()) pageTemplate_ = engine().resources().loadTemplate(shopItemPre);
    if (!pageTemplate_) return 0;
    const auto& j = pageTemplate_->data();
    const auto it = j.find("children");
    return it != j.end() && it->is_array() ? int(it->size()) : 0;
}

void M_ShopUI::buildPages() {
    // An opening that comes before the last closing finished starts from a clean parent.
    destroyPages();
    page_ = 0;
    M_SceneManager* m = screens::manager();
    if (!shopItemParent || !m) return;
    const int perPage = cellsPerPage();
    if (perPage <= 0) {
        platform::Log::error("M_ShopUI: the page template '" + shopItemPre + "' has no cells");
        return;
    }
    const auto& rows = m->shopItemCells;
    const int n = int(rows.size());
    // Rounds up: 14 rows at 6 per page give (14 + 5) / 6 = 3 pages. An empty list gives 0 pages.
    const int pageCount = (n + perPage - 1) / perPage;
    for (int i = 0; i < pageCount; ++i) {
        platform::Object* p = engine().resources().instantiate(*pageTemplate_, shopItemParent);
        if (!p) break;
        if (i == pageCount - 1)
            if (auto* page = p->getComponent<M_ShopItemUI>()) page->setItemCount(n % perPage);
    }
    // Collected after setItemCount has trimmed the last page, so the k-th visible cell matches the
    // k-th row.
    const auto all = cells();
    for (std::size_t k = 0; k < all.size() && k < rows.size(); ++k) all[k]->Init(rows[k], *this);
    const auto& d = screens::data();
    for (const int id : d.haveSkinId) {
        auto it = std::find_if(all.begin(), all.end(), [id](const M_ShopItemCellUI* c) { return c->data.id == id; });
        // An owned id with no row in the shop list is passed over and stays in the saved data.
        if (it == all.end()) continue;
        (*it)->Have();
        // Selecting clears the other cells, but UnSelect keeps the owned mark wherever isHave is
        // set, so the order of the ids does not matter.
        if (id == d.selectSkinId) (*it)->Select();
    }
    showPage(0);
}

void M_ShopUI::destroyPages() {
    if (!shopItemParent) return;
    for (platform::Object* child : shopItemParent->children()) {
        if (!live(child)) continue;
        // Switched off first, so the page is out of sight even if its removal takes effect later.
        child->setActive(false);
        engine().destroy(child);
    }
}

std::vector<M_ShopItemUI*> M_ShopUI::pages() const {
    std::vector<M_ShopItemUI*> out;
    if (!shopItemParent) return out;
    for (platform::Object* child : shopItemParent->children())
        if (live(child))
            if (auto* p = child->getComponent<M_ShopItemUI>()) out.push_back(p);
    return out;
}

std::vector<M_ShopItemCellUI*> M_ShopUI::cells() const {
    std::vector<M_ShopItemCellUI*> out;
    for (M_ShopItemUI* p : pages())
        for (M_ShopItemCellUI* c : p->cells())
            if (c->visible()) out.push_back(c);
    return out;
}

// Turns pages by switching them on and off; none is created or destroyed here. The inner max keeps
// the clamp's bounds in order when there are no pages, which gives page 0. For index 1 of 3 the
// text reads "2 / 3", and a single page shows no number.
void M_ShopUI::showPage(int index) {
    const auto all = pages();
    const int count = int(all.size());
    page_ = std::clamp(index, 0, std::max(0, count - 1));
    for (int i = 0; i < count; ++i) all[std::size_t(i)]->object().setActive(i == page_);
    if (btn_Prev) btn_Prev->object().setActive(page_ > 0);
    if (btn_Next) btn_Next->object().setActive(page_ + 1 < count);
    screens::setText(txt_Page, count > 1 ? std::to_string(page_ + 1) + " / " + std::to_string(count) : "");
}

void M_ShopUI::UnSelectAll() {
    // Covers the pages turned away too, so a skin selected on page 1 loses its mark when one on
    // page 2 is chosen.
    for (M_ShopItemCellUI* c : cells()) c->UnSelect();
}

void M_ShopUI::BuyComplete(SpritePtr iconSprite) {
    RewardTipsUI::ShowBanner(std::move(iconSprite), "buy success");
    screens::playAudio(AUDIOTYPE::BuySuccess);
}

void M_ShopUI::BuyFail(const std::string& tip) {
    // A caller that passes no text gets the message about missing money, as OnTap does when the
    // coins fall short.
    showTips(tip.empty() ? "money deficit" : tip);
    screens::playAudio(AUDIOTYPE::BuyFail);
}

void M_ShopUI::showTips(const std::string& str) {
    if (!tips) return;
    platform::Object& o = tips->object();
    auto& rt = platform::RectTransform::of(o);
    screens::stopTweens(&o);
    // The pending way out belongs to the previous message and would cut this one short.
    if (tipsTimer_) engine().timers().cancel(tipsTimer_);
    tips->text(str);
    tips->alpha(0.f);
    platform::tw::fade(*tips, 1.f, tipsSeconds);
    // The message starts tipsTravel below its resting place and rises to 0 while it fades in.
    // Later it leaves upwards by the same distance while it fades out.
    rt.anchoredPosition(platform::Vec2(rt.anchoredPosition().x, -tipsTravel));
    o.setActive(true);
    platform::tw::anchorPosY(rt, 0.f, tipsSeconds);
    // The way out is counted from the call, so a message shown again starts a new stay.
    tipsTimer_ = engine().timers().after(
        tipsStay,
        [this, &rt] {
            tipsTimer_ = 0;
            if (!tips) return;
            screens::stopTweens(&tips->object());
            platform::tw::fade(*tips, 0.f, tipsSeconds);
            platform::tw::anchorPosY(rt, tipsTravel, tipsSeconds);
        },
        this);
}
