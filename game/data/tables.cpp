/*
 * Turns the JSON text of the game's tables and obstacle layouts into typed records. The load
 * functions fetch text from the resource store and hand it to the matching parse function, which
 * checks the document and its top-level shape before it reads any field. Tables come back null on
 * failure, while layouts carry a status, so a missing one can be told from a malformed one. No
 * state is kept between calls.
 */
#include "game/data/tables.hpp"

#include <algorithm>

#include "game/data/json_read.hpp"
#include "platform/core/resources.hpp"
#include "reward_sdk/base/log_sdk.hpp"

namespace game {

using detail::Fields;
using detail::json;
using Tarnvale::Sdk::Base::LogSdk;

namespace {

// The lists are not sorted or checked here, yet their order carries meaning: the last Speeds entry
// supplies the speed for entries at or below 0, and AbateDifficulty entries act by position.
void readLevelSettings(const Fields& f, M_LevelSettings& s) {
    f.records("Speeds", s.Speeds, [](const Fields& e, M_Speeds& v) {
        e.integer("level", v.level);
        e.number("speed", v.speed);
    });
    f.records("RandomObstacleChunks", s.RandomObstacleChunks, [](const Fields& e, M_RandomObstacleChunks& v) {
        e.integer("levelUL", v.levelUL);
        e.integer("levelDL", v.levelDL);
        e.integer("easy", v.easy);
        e.integer("normal", v.normal);
        e.integer("hard", v.hard);
    });
    f.records("AbateDifficulty", s.AbateDifficulty, [](const Fields& e, M_AbateDifficulty& v) {
        e.integer("failCount", v.failCount);
        e.integer("easy", v.easy);
        e.integer("normal", v.normal);
        e.integer("hard", v.hard);
    });
}

void readConfigure(const Fields& f, M_Configure& c) {
    f.number("RoadWidth", c.RoadWidth);
    f.number("BlankLength", c.BlankLength);
    f.integer("LevelObstacleFileCount", c.LevelObstacleFileCount);
    f.integer("RewardLevelFileCount", c.RewardLevelFileCount);
    f.integer("ObstacleChunkLength", c.ObstacleChunkLength);
    f.integer("ObstacelEndChunkDistance", c.ObstacelEndChunkDistance);
    f.integer("EasyObstacleChunkFileCount", c.EasyObstacleChunkFileCount);
    f.integer("NormalObstacleChunkFileCount", c.NormalObstacleChunkFileCount);
    f.integer("HardObstacleChunkFileCount", c.HardObstacleChunkFileCount);
    f.record("LevelSettings", [&](const Fields& s) { readLevelSettings(s, c.LevelSettings); });
    f.number("ObstaclesStartPos", c.ObstaclesStartPos);
    f.number("ObstaclesEndPos", c.ObstaclesEndPos);
    f.number("ObstaclesMoveTime", c.ObstaclesMoveTime);
    f.number("ObstaclesHorizontalRotateTime", c.ObstaclesHorizontalRotateTime);
    f.number("ObstaclesVerticalRotateTime", c.ObstaclesVerticalRotateTime);
    f.integer("RandomDecalsByLevel", c.RandomDecalsByLevel);
    f.integer("RandomRoadChunkDecalsByLevel", c.RandomRoadChunkDecalsByLevel);
    f.number("ReviveCountDown", c.ReviveCountDown);
    f.records("TaskItemConfigure", c.TaskItemConfigure, [](const Fields& e, M_TaskItem& t) {
        // The enum is read by way of an int that starts from the field's present value, so a
        // missing or wrong-kind taskType leaves HitBottle in place. The range is not checked here:
        // a number outside the enum is cast as it stands, and taskTypeName then answers with an
        // empty name.
        int kind = static_cast<int>(t.taskType);
        e.integer("taskType", kind);
        t.taskType = static_cast<TaskType>(kind);
        e.integer("targetCount", t.targetCount);
    });
}

void readShopItem(const Fields& f, M_ShopItemCell& c) {
    f.integer("id", c.id);
    f.text("icon", c.icon);
    f.text("skin", c.skin);
    f.integer("coin", c.coin);
    f.boolean("isAdReward", c.isAdReward);
    f.text("mainColor", c.mainColor);
    f.text("trailingFX", c.trailingFX);
    f.text("trailingIcon", c.trailingIcon);
}

std::optional<std::string> readTable(platform::Resources& resources, std::string_view path, std::string_view tag) {
    auto text = resources.text(path);
    if (!text) {
        platform::Log::error(platform::cat(path, ": no such resource; the table stays unread"));
        return std::nullopt;
    }
    // Logged before parsing, so the log shows the text even when the parse then fails.
    LogSdk::Log(tag, *text);
    return text;
}

} // namespace

// The text must parse and its top level must be an object before any field is read. Past those two
// checks the result is not null: {} gives a table made of defaults, which a caller can tell from
// an unread one.
std::optional<M_Configure> parseConfigure(std::string_view text, std::string_view source, ReadNotes* notes) {
    json doc;
    if (!detail::parseDocument(text, source, doc, notes)) return std::nullopt;
    if (!doc.is_object()) {
        detail::shapeError(source, "an object", doc, notes);
        return std::nullopt;
    }
    M_Configure c;
    readConfigure(Fields(doc, std::string(source), notes), c);
    return c;
}

std::optional<M_DrawConfigure> parseDrawConfigure(std::string_view text, std::string_view source, ReadNotes* notes) {
    json doc;
    if (!detail::parseDocument(text, source, doc, notes)) return std::nullopt;
    if (!doc.is_object()) {
        detail::shapeError(source, "an object", doc, notes);
        return std::nullopt;
    }
    M_DrawConfigure d;
    Fields f(doc, std::string(source), notes);
    f.records("skin", d.skin, [](const Fields& e, M_Draw_Skin& s) {
        e.integer("getSkinNumByDraw", s.getSkinNumByDraw);
        e.numbers("skinProbability", s.skinProbability);
    });
    // The two arrays pair up by index, amount k with probability k, but they are read separately
    // and their lengths are not compared here.
    f.record("coin", [&](const Fields& e) {
        e.integers("getCoinNum", d.coin.getCoinNum);
        e.numbers("probability", d.coin.probability);
    });
    return d;
}

std::optional<std::vector<M_ShopItemCell>> parseShopItems(std::string_view text, std::string_view source,
                                                          ReadNotes* notes) {
    json doc;
    if (!detail::parseDocument(text, source, doc, notes)) return std::nullopt;
    // An empty array is a valid table and gives an empty list, not null.
    if (!doc.is_array()) {
        detail::shapeError(source, "a list of shop items", doc, notes);
        return std::nullopt;
    }
    std::vector<M_ShopItemCell> cells;
    Fields::readArray(doc, std::string(source), notes, cells, readShopItem);
    return cells;
}

// No notes list is passed, so complaints about single fields reach only the log, under the path as
// source name.
std::optional<M_Configure> loadConfigure(platform::Resources& resources) {
    auto text = readTable(resources, configurePath, "configureTa:");
    return text ? parseConfigure(*text, configurePath) : std::nullopt;
}

std::optional<M_DrawConfigure> loadDrawConfigure(platform::Resources& resources) {
    auto text = readTable(resources, drawConfigurePath, "drawConfigureTa:");
    return text ? parseDrawConfigure(*text, drawConfigurePath) : std::nullopt;
}

std::optional<std::vector<M_ShopItemCell>> loadShopItems(platform::Resources& resources) {
    auto text = readTable(resources, shopItemPath, "shopItemTa:");
    return text ? parseShopItems(*text, shopItemPath) : std::nullopt;
}

// Each table is read on its own: one that is missing or malformed leaves its member null and the
// others still load.
GameTables loadGameTables(platform::Resources& resources) {
    GameTables t;
    t.configure = loadConfigure(resources);
    t.drawConfigure = loadDrawConfigure(resources);
    t.shopItemCells = loadShopItems(resources);
    return t;
}

// The sort is stable, so items at the same distance keep their earlier order: z values 5, 2, 5
// become 2, then the first 5, then the second.
void sortByZ(std::vector<M_ObstaclesItem>& items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const M_ObstaclesItem& a, const M_ObstaclesItem& b) { return a.z < b.z; });
}

LayoutRead parseLayout(std::string_view text, std::string_view source, ReadNotes* notes) {
    // The status starts as Missing, so each way out of this function must set it, or a document
    // that was found would be reported as absent.
    LayoutRead read;
    json doc;
    if (!detail::parseDocument(text, source, doc, notes)) {
        read.status = LayoutStatus::Malformed;
        return read;
    }
    if (!doc.is_array()) {
        detail::shapeError(source, "a list of obstacles", doc, notes);
        read.status = LayoutStatus::Malformed;
        return read;
    }
    Fields::readArray(doc, std::string(source), notes, read.items, [](const Fields& e, M_ObstaclesItem& o) {
        e.number("x", o.x);
        e.number("y", o.y);
        e.number("z", o.z);
        e.text("type", o.type);
    });
    sortByZ(read.items);
    read.status = LayoutStatus::Ok;
    return read;
}

LayoutRead readLayout(platform::Resources& resources, std::string_view path) {
    // Normalised once, so the lookup and the log lines of the parse use the same name.
    const std::string name = platform::Resources::normalise(path);
    auto text = resources.text(name);
    // A default LayoutRead already says Missing and holds no items.
    if (!text) return {};
    return parseLayout(*text, name);
}

} // namespace game
