/*
 * Registers the ranking screen and its row, each with a list of field names and a lambda that
 * reads them into public members. The screen creates its rows from a template at run time, so both
 * types must be registered before the list is filled.
 */
#include "reward_sdk/gift/ranking_factories.hpp"

#include "platform/core/field_reader.hpp"
#include "platform/ui/controls.hpp"
#include "platform/ui/graphics.hpp"
#include "reward_sdk/gift/ranking_list_item.hpp"
#include "reward_sdk/gift/ranking_list_ui.hpp"

namespace {

using Tarnvale::Sdk::Gift::RankingListItem;
using Tarnvale::Sdk::Gift::RankingListUI;
using Reader = platform::FieldReader;

// Each name here is read once in the matching lambda; a new field needs both entries.
constexpr const char* kRankingListUIFields[] = {"btn_close", "btn_login", "pre_item", "pre_item_parent", "topThree",
                                                "head", "me_login_text_color", "me_price_text_color", "rowSpacing"};
constexpr const char* kRankingListItemFields[] = {"ranking", "name", "date", "time", "price"};

constexpr const char* kText = "Text";

} // namespace

void registerRankingListComponents(platform::ComponentRegistry& registry) {
    platform::addReadComponent<RankingListUI>(registry, "RankingListUI", kRankingListUIFields, [](RankingListUI& c, Reader& r) {
        r.component("btn_close", c.btn_close, "Button");
        r.component("btn_login", c.btn_login, "Button");
        // The row template is kept as a name, not an object: the screen loads it in awake and
        // makes one copy per row.
        c.pre_item = r.text("pre_item", "");
        r.object("pre_item_parent", c.pre_item_parent);
        r.object("topThree", c.topThree);
        r.component("head", c.head, "Image");
        // The colours and the spacing pass the member's present value as the second argument, then
        // store the result over it.
        c.me_login_text_color = r.color("me_login_text_color", c.me_login_text_color);
        c.me_price_text_color = r.color("me_price_text_color", c.me_price_text_color);
        c.rowSpacing = r.number("rowSpacing", c.rowSpacing);
    });
    platform::addReadComponent<RankingListItem>(registry, "RankingListItem", kRankingListItemFields,
                                                [](RankingListItem& c, Reader& r) {
        r.component("ranking", c.ranking, kText);
        r.component("name", c.name, kText);
        r.component("date", c.date, kText);
        r.component("time", c.time, kText);
        r.component("price", c.price, kText);
    });
}
