#pragma once
// Reading the game's tables and layouts from the resource store.
//
// Documents are read strictly and fields forgivingly: text that is not JSON, or whose top level has
// the wrong shape, is reported with the resource's name and the whole table stays unread (the
// caller keeps its neutral value). Inside a good document a missing key keeps the field's default,
// an unknown key is ignored, and a value of the wrong kind (text where a number belongs, 2.5 for
// an integer) keeps the default too, with a warning naming the key.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/data/m_configure.hpp"
#include "game/data/m_draw_configure.hpp"
#include "game/data/m_obstacles_item.hpp"
#include "game/data/m_shop_item_cell.hpp"

namespace platform {
class Resources;
}

namespace game {

inline constexpr std::string_view configurePath = "configure";
inline constexpr std::string_view drawConfigurePath = "drawConfigure";
inline constexpr std::string_view shopItemPath = "ShopItem/shopItem";

// Field-level complaints of one read, for the asset check; each is also logged as a warning.
using ReadNotes = std::vector<std::string>;

// `source` names the resource in log lines. Null when the text is not a usable document.
std::optional<M_Configure> parseConfigure(std::string_view text, std::string_view source = configurePath,
                                          ReadNotes* notes = nullptr);
std::optional<M_DrawConfigure> parseDrawConfigure(std::string_view text,
                                                  std::string_view source = drawConfigurePath,
                                                  ReadNotes* notes = nullptr);
std::optional<std::vector<M_ShopItemCell>> parseShopItems(std::string_view text,
                                                          std::string_view source = shopItemPath,
                                                          ReadNotes* notes = nullptr);

// Read from the store, logging the tag and the text first ("configureTa:" ...). Null when the
// resource is missing or unusable; both are logged.
std::optional<M_Configure> loadConfigure(platform::Resources& resources);
std::optional<M_DrawConfigure> loadDrawConfigure(platform::Resources& resources);
std::optional<std::vector<M_ShopItemCell>> loadShopItems(platform::Resources& resources);

struct GameTables {
    std::optional<M_Configure> configure;
    std::optional<M_DrawConfigure> drawConfigure;
    std::optional<std::vector<M_ShopItemCell>> shopItemCells;
};
// The three tables, in the order the game reads them at start.
GameTables loadGameTables(platform::Resources& resources);

enum class LayoutStatus { Ok, Missing, Malformed };

struct LayoutRead {
    LayoutStatus status = LayoutStatus::Missing;
    std::vector<M_ObstaclesItem> items; // ascending z; equal z keep file order
    bool ok() const { return status == LayoutStatus::Ok; }
};

// A layout is a JSON array of items. Entries that are not objects are skipped with a warning.
LayoutRead parseLayout(std::string_view text, std::string_view source, ReadNotes* notes = nullptr);
// `path` may use backslashes ("Levels\\12"). A missing resource is not logged here: what to do
// about it is the caller's fallback.
LayoutRead readLayout(platform::Resources& resources, std::string_view path);
void sortByZ(std::vector<M_ObstaclesItem>& items);

} // namespace game
