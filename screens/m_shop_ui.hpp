#pragma once
// The shop: every skin in pages of cells, built from the shop table each time it opens and
// destroyed when it has closed. Owned skins are selected, the rest bought with coins, except task
// rewards, which can only be won. The dimmed background (or the close button) closes it.
#include <memory>
#include <string>
#include <vector>

#include "game/data/m_shop_item_cell.hpp"
#include "platform/core/timers.hpp"
#include "screens/screen_component.hpp"

namespace platform {
class Button;
class Image;
class Object;
class Template;
class Text;
} // namespace platform

class M_ShopUI;

// One cell: a skin's picture, its selection frame, the owned mark and the price tag (an image
// with a text child). Its own button selects or buys.
class M_ShopItemCellUI : public platform::Component {
public:
    platform::Image* icon = nullptr;
    platform::Image* select = nullptr;
    platform::Image* have = nullptr;
    platform::Image* coin = nullptr;
    bool isHave = false;
    bool isSelect = false;
    game::M_ShopItemCell data;

    static constexpr const char* taskRewardTag = "Prize";

    void Init(const game::M_ShopItemCell& row, M_ShopUI& shop);
    void Have();
    void Select();
    void UnSelect();
    // What a finger on the cell does.
    void OnTap();

    platform::Button* button() const;
    // Not hidden by its page: a cell that stands for a skin.
    bool visible() const;

private:
    M_ShopUI* shop_ = nullptr;
    bool listening_ = false;
};

// One page of cells.
class M_ShopItemUI : public platform::Component {
public:
    // Hides the cells from position `itemCount` on; 0 or less hides none.
    void setItemCount(int itemCount);
    std::vector<M_ShopItemCellUI*> cells() const;
};

class M_ShopUI : public ScreenComponent {
public:
    platform::Image* BG = nullptr;
    std::string shopItemPre; // template of one page
    platform::Object* shopItemParent = nullptr;
    platform::Button* Mask = nullptr;
    platform::Text* tips = nullptr;
    // Ways through and out of the shop besides the background.
    platform::Button* btn_Close = nullptr;
    platform::Button* btn_Prev = nullptr;
    platform::Button* btn_Next = nullptr;
    platform::Text* txt_Page = nullptr;
    // What stands on the panel; it narrows and widens with the panel so nothing hangs outside it.
    platform::Object* Content = nullptr;

    static constexpr float openWidth = 954.f;
    static constexpr float openSeconds = 0.3f;
    static constexpr float tipsSeconds = 0.5f;
    static constexpr float tipsStay = 2.f;
    static constexpr float tipsTravel = 100.f;

    void Close();
    void UnSelectAll();
    void BuyComplete(SpritePtr iconSprite);
    void BuyFail(const std::string& tip);
    void showTips(const std::string& str);

    // The pages and cells of this opening, in layout order.
    std::vector<M_ShopItemUI*> pages() const;
    std::vector<M_ShopItemCellUI*> cells() const;
    // The page in view, and turning to another (clamped).
    int page() const { return page_; }
    void showPage(int index);
    // Cells per page of the page template; 0 when it cannot be read.
    int cellsPerPage();

protected:
    void OnFirstStart() override;
    void OnShown() override;

private:
    void buildPages();
    void fitContent();
    void destroyPages();

    std::shared_ptr<const platform::Template> pageTemplate_;
    int page_ = 0;
    bool listening_ = false;
    platform::TimerId tipsTimer_ = 0;
};
