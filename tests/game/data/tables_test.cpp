/*
 * Feeds small JSON texts to the parsers for the configure, draw, shop and layout tables and checks
 * both the values that come back and the warnings that go with them. Some tests hand a string
 * straight to a parser; others write files into an AssetFolder and go through loadGameTables or
 * readLayout, so paths and missing files are covered too. Warnings are seen in two ways: ReadNotes
 * collects them for one call, while an SdkLogCapture object is made before the parse and its
 * static saw and lines are queried afterwards. A bad value or row costs just itself, whereas a
 * broken document leaves the whole table unread.
 */
#include <gtest/gtest.h>

#include <functional>

#include "game/data/tables.hpp"
#include "data_test_support.hpp"

using namespace game;
using data_test::AssetFolder;
using data_test::SdkLogCapture;

namespace {

// The three chunk file counts are 8, 9 and 10 so that a reader which swaps easy, normal and hard
// fails here. Keys are matched letter by letter, including the spelling ObstacelEndChunkDistance,
// so renaming a field must not change its key.
TEST(ConfigureReading, EveryKeyReachesItsField) {
    const auto c = parseConfigure(R"({
        "RoadWidth": 6, "BlankLength": 12.5, "LevelObstacleFileCount": 30, "RewardLevelFileCount": 5,
        "ObstacleChunkLength": 40, "ObstacelEndChunkDistance": 6, "EasyObstacleChunkFileCount": 8,
        "NormalObstacleChunkFileCount": 9, "HardObstacleChunkFileCount": 10,
        "LevelSettings": {
            "Speeds": [{"level": 5, "speed": 12}, {"level": 9999, "speed": 14.5}],
            "RandomObstacleChunks": [{"levelUL": 31, "levelDL": 9999, "easy": 2, "normal": 1, "hard": 3}],
            "AbateDifficulty": [{"failCount": 1, "easy": 1, "normal": 0, "hard": -1}]
        },
        "ObstaclesStartPos": 1, "ObstaclesEndPos": 2, "ObstaclesMoveTime": 1.8,
        "ObstaclesHorizontalRotateTime": 3, "ObstaclesVerticalRotateTime": 2,
        "RandomDecalsByLevel": -1, "RandomRoadChunkDecalsByLevel": 5, "ReviveCountDown": 5,
        "TaskItemConfigure": [{"taskType": 3, "targetCount": 2}, {"taskType": 2, "targetCount": 4}]
    })");
    // A fatal check, because the lines below dereference c.
    ASSERT_TRUE(c);
    EXPECT_FLOAT_EQ(c->RoadWidth, 6.f);
    EXPECT_FLOAT_EQ(c->BlankLength, 12.5f);
    EXPECT_EQ(c->LevelObstacleFileCount, 30);
    EXPECT_EQ(c->RewardLevelFileCount, 5);
    EXPECT_EQ(c->ObstacleChunkLength, 40);
    EXPECT_EQ(c->ObstacelEndChunkDistance, 6);
    EXPECT_EQ(c->EasyObstacleChunkFileCount, 8);
    EXPECT_EQ(c->NormalObstacleChunkFileCount, 9);
    EXPECT_EQ(c->HardObstacleChunkFileCount, 10);
    ASSERT_EQ(c->LevelSettings.Speeds.size(), 2u);
    EXPECT_EQ(c->LevelSettings.Speeds[1].level, 9999);
    EXPECT_FLOAT_EQ(c->LevelSettings.Speeds[1].speed, 14.5f);
    ASSERT_EQ(c->LevelSettings.RandomObstacleChunks.size(), 1u);
    const auto& band = c->LevelSettings.RandomObstacleChunks[0];
    // Comparing the band as one tuple catches two swapped keys: levelUL holds the low end, 31, and
    // levelDL the high end, 9999.
    EXPECT_EQ(std::make_tuple(band.levelUL, band.levelDL, band.easy, band.normal, band.hard),
              std::make_tuple(31, 9999, 2, 1, 3));
    ASSERT_EQ(c->LevelSettings.AbateDifficulty.size(), 1u);
    // The negative value must survive the read, since an AbateDifficulty entry may lower a count
    // as well as raise it.
    EXPECT_EQ(c->LevelSettings.AbateDifficulty[0].hard, -1);
    EXPECT_FLOAT_EQ(c->ObstaclesMoveTime, 1.8f);
    EXPECT_FLOAT_EQ(c->ObstaclesHorizontalRotateTime, 3.f);
    EXPECT_FLOAT_EQ(c->ObstaclesVerticalRotateTime, 2.f);
    EXPECT_FLOAT_EQ(c->ObstaclesStartPos, 1.f);
    EXPECT_FLOAT_EQ(c->ObstaclesEndPos, 2.f);
    EXPECT_EQ(c->RandomDecalsByLevel, -1);
    EXPECT_EQ(c->RandomRoadChunkDecalsByLevel, 5);
    EXPECT_FLOAT_EQ(c->ReviveCountDown, 5.f);
    ASSERT_EQ(c->TaskItemConfigure.size(), 2u);
    // The file stores a plain number, and 3 has to arrive as the CompleteLevel enumerator.
    EXPECT_EQ(c->TaskItemConfigure[0].taskType, TaskType::CompleteLevel);
    EXPECT_EQ(c->TaskItemConfigure[1].targetCount, 4);
}

// Missing keys keep defaults, unknown keys are ignored, and a value of the wrong kind keeps the
// default with a warning that names the key.
TEST(ConfigureReading, FieldsAreReadForgivingly) {
    // One row of the table below: a document that parses in spite of its oddities, what the result
    // must hold, and which key, if any, is warned about.
    struct Case {
        const char* name;
        const char* json;
        std::function<void(const M_Configure&)> check;
        const char* warningKey; // null: no warning expected
    };
    const Case cases[] = {
        {"empty object", "{}",
         [](const M_Configure& c) {
             EXPECT_EQ(c.RoadWidth, 0.f);
             EXPECT_EQ(c.LevelObstacleFileCount, 0);
             EXPECT_TRUE(c.LevelSettings.Speeds.empty());
             EXPECT_TRUE(c.TaskItemConfigure.empty());
         },
         nullptr},
        {"unknown keys", R"({"RoadWidth": 4, "Colour": "red", "LevelSettings": {"Extra": [1]}})",
         [](const M_Configure& c) { EXPECT_FLOAT_EQ(c.RoadWidth, 4.f); }, nullptr},
        {"integer given to a float", R"({"BlankLength": 7})",
         [](const M_Configure& c) { EXPECT_FLOAT_EQ(c.BlankLength, 7.f); }, nullptr},
        {"fraction given to an integer", R"({"LevelObstacleFileCount": 2.5, "RewardLevelFileCount": 3})",
         [](const M_Configure& c) {
             // 2.5 is not cut down to 2; the field keeps 0. The next key still gets its 3, so one
             // bad value does not stop the rest from being read.
             EXPECT_EQ(c.LevelObstacleFileCount, 0);
             EXPECT_EQ(c.RewardLevelFileCount, 3);
         },
         "LevelObstacleFileCount"},
        {"text given to a float", R"({"RoadWidth": "wide"})", [](const M_Configure& c) { EXPECT_EQ(c.RoadWidth, 0.f); },
         "RoadWidth"},
        {"integer too big for int", R"({"ObstacleChunkLength": 3000000000})",
         [](const M_Configure& c) { EXPECT_EQ(c.ObstacleChunkLength, 0); }, "ObstacleChunkLength"},
        {"settings not an object", R"({"LevelSettings": [1, 2], "RoadWidth": 6})",
         [](const M_Configure& c) {
             // A list where an object belongs leaves the nested settings empty, while RoadWidth,
             // which comes after it in the text, is still read.
             EXPECT_TRUE(c.LevelSettings.Speeds.empty());
             EXPECT_FLOAT_EQ(c.RoadWidth, 6.f);
         },
         "LevelSettings"},
        {"speed entry missing a key", R"({"LevelSettings": {"Speeds": [{"speed": 14}]}})",
         [](const M_Configure& c) {
             ASSERT_EQ(c.LevelSettings.Speeds.size(), 1u);
             // An entry without a level is kept with level 0 instead of being dropped, and without
             // a warning, because a missing key is allowed.
             EXPECT_EQ(c.LevelSettings.Speeds[0].level, 0);
             EXPECT_FLOAT_EQ(c.LevelSettings.Speeds[0].speed, 14.f);
         },
         nullptr},
        {"null counts as absent", R"({"ReviveCountDown": null})",
         [](const M_Configure& c) { EXPECT_EQ(c.ReviveCountDown, 0.f); }, nullptr},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        SdkLogCapture log;
        ReadNotes notes;
        // The second argument is the name that warnings carry, and the log check below looks for
        // it together with the key.
        const auto c = parseConfigure(tc.json, "configure", &notes);
        ASSERT_TRUE(c);
        tc.check(*c);
        if (tc.warningKey) {
            // Exactly one note is expected: each case with a warningKey has a single bad value,
            // and good neighbours must add none. The check is fatal because notes[0] is read next.
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_NE(notes[0].find(tc.warningKey), std::string::npos) << notes[0];
            EXPECT_TRUE(SdkLogCapture::saw({"configure", tc.warningKey}));
        } else {
            // The streamed message is evaluated just when the check fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(notes.empty()) << notes.front();
        }
    }
}

// A broken document is reported with its resource's name and the table stays unread.
TEST(TableReading, UnusableDocumentsStayUnread) {
    // The parsers return different types, so each row wraps its own in a function that reduces the
    // outcome to true or false.
    struct Case {
        const char* name;
        std::function<bool(std::string_view)> parsesToSomething;
        const char* text;
        const char* source;
    };
    // The last two rows hold numbers past the largest double, about 1.8e308. They spoil the whole
    // document, unlike the 3000000000 in the test above, which is a valid number that merely does
    // not fit an int and costs one field.
    const Case cases[] = {
        {"configure cut short", [](std::string_view t) { return parseConfigure(t).has_value(); },
         R"({"RoadWidth": 6,)", "configure"},
        {"configure as a list", [](std::string_view t) { return parseConfigure(t).has_value(); }, "[1]", "configure"},
        {"draw configure not JSON", [](std::string_view t) { return parseDrawConfigure(t).has_value(); }, "skin=1",
         "drawConfigure"},
        {"shop table as an object", [](std::string_view t) { return parseShopItems(t).has_value(); }, R"({"id": 0})",
         "ShopItem/shopItem"},
        {"shop table empty text", [](std::string_view t) { return parseShopItems(t).has_value(); }, "",
         "ShopItem/shopItem"},
        {"configure number beyond a double", [](std::string_view t) { return parseConfigure(t).has_value(); },
         R"({"RoadWidth": 1e400})", "configure"},
        {"layout number beyond a double", [](std::string_view t) { return parseLayout(t, "Levels/12").ok(); },
         R"([{"x": 0, "z": -2e308, "type": "Apple"}])", "Levels/12"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        SdkLogCapture log;
        EXPECT_FALSE(tc.parsesToSomething(tc.text));
        // The configure, draw and shop rows pass no source to their parser, so the name found in
        // the log is the one the parser uses by default. The layout row passes its path itself.
        EXPECT_TRUE(SdkLogCapture::saw({tc.source, "stays unread"}));
    }
}

// The second skin entry has no skinProbability, and the shop list has a row that is not an object
// plus a fractional price, so good and bad rows are read side by side.
TEST(TableReading, DrawConfigureAndShopRows) {
    const auto d = parseDrawConfigure(R"({
        "skin": [{"getSkinNumByDraw": 0, "skinProbability": [10, 20.5, 100]}, {"getSkinNumByDraw": 1}],
        "coin": {"getCoinNum": [300, 50], "probability": [10, 100]}})");
    ASSERT_TRUE(d);
    ASSERT_EQ(d->skin.size(), 2u);
    EXPECT_EQ(d->skin[0].skinProbability, (std::vector<float>{10.f, 20.5f, 100.f}));
    EXPECT_EQ(d->skin[1].getSkinNumByDraw, 1);
    EXPECT_TRUE(d->skin[1].skinProbability.empty());
    EXPECT_EQ(d->coin.getCoinNum, (std::vector<int>{300, 50}));
    EXPECT_EQ(d->coin.probability, (std::vector<float>{10.f, 100.f}));

    SdkLogCapture log;
    ReadNotes notes;
    const auto cells = parseShopItems(R"([
        {"id": 0, "icon": "i0", "skin": "Skin_Knife01", "coin": 0, "isAdReward": false, "mainColor": "#FFFFFF",
         "trailingFX": "fx_trail_01", "trailingIcon": "t0"},
        "not a row",
        {"id": 4, "isAdReward": true, "coin": 1.5}])",
                                      shopItemPath, &notes);
    ASSERT_TRUE(cells);
    // Three rows go in and two cells come out. A skipped row leaves no gap, so the row with id 4,
    // at index 2 in the file, becomes cell 1.
    ASSERT_EQ(cells->size(), 2u);
    const auto& first = (*cells)[0];
    EXPECT_EQ(first.skin, "Skin_Knife01");
    EXPECT_EQ(first.trailingFX, "fx_trail_01");
    EXPECT_EQ(first.mainColor, "#FFFFFF");
    EXPECT_EQ(first.trailingIcon, "t0");
    EXPECT_EQ((*cells)[1].id, 4);
    EXPECT_TRUE((*cells)[1].isAdReward);
    // 1.5 is no integer, so the price keeps its default of 0, while the row's other fields are
    // still read.
    EXPECT_EQ((*cells)[1].coin, 0);
    EXPECT_EQ(notes.size(), 2u); // the string row and the fractional price
    // The index in the warning is the position in the file, not in the resulting cells.
    EXPECT_TRUE(SdkLogCapture::saw({"ShopItem/shopItem[1]", "skipped"}));
}

TEST(TableReading, LoadsTheThreeTablesFromTheStoreWithTheirTags) {
    AssetFolder assets;
    assets.write("configure.json", R"({"RoadWidth": 6})");
    assets.write("drawConfigure.json", R"({"coin": {"getCoinNum": [5]}})");
    assets.write("ShopItem/shopItem.json", R"([{"id": 0}, {"id": 1}])");
    SdkLogCapture log;
    const auto tables = loadGameTables(assets.resources());
    // All three tables must be present before any is dereferenced below.
    ASSERT_TRUE(tables.configure && tables.drawConfigure && tables.shopItemCells);
    EXPECT_FLOAT_EQ(tables.configure->RoadWidth, 6.f);
    EXPECT_EQ(tables.drawConfigure->coin.getCoinNum, std::vector<int>{5});
    EXPECT_EQ(tables.shopItemCells->size(), 2u);
    // The tag and the text, in the order the game reads them.
    const auto& lines = SdkLogCapture::lines();
    // Finds the first log line that begins with piece, or end() if there is none; rfind with
    // position 0 tests the start of the line and nothing further in.
    auto at = [&](std::string_view piece) {
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(piece, 0) == 0; });
    };
    // Presence is checked first because the order checks below compare iterators, and a line that
    // was not logged would give end() and seem to come last.
    ASSERT_NE(at("configureTa:{\"RoadWidth\": 6}"), lines.end());
    ASSERT_NE(at("drawConfigureTa:"), lines.end());
    ASSERT_NE(at("shopItemTa:"), lines.end());
    EXPECT_LT(at("configureTa:"), at("drawConfigureTa:"));
    EXPECT_LT(at("drawConfigureTa:"), at("shopItemTa:"));
}

// Only the draw table is written, and it is cut short, so one load meets both causes. Either way
// the table is empty, and the log text tells a missing resource from malformed JSON.
TEST(TableReading, MissingOrBrokenTableIsNeutralAndNamed) {
    AssetFolder assets;
    assets.write("drawConfigure.json", "{");
    SdkLogCapture log;
    const auto tables = loadGameTables(assets.resources());
    EXPECT_FALSE(tables.configure);
    EXPECT_FALSE(tables.drawConfigure);
    EXPECT_FALSE(tables.shopItemCells);
    EXPECT_TRUE(SdkLogCapture::saw({"configure", "no such resource"}));
    EXPECT_TRUE(SdkLogCapture::saw({"drawConfigure", "malformed JSON"}));
    EXPECT_TRUE(SdkLogCapture::saw({"ShopItem/shopItem", "no such resource"}));
}

// Reduces items to x, z and type for comparison. y is left out because the shuffled layout below
// sets it and the sorted one does not.
std::vector<std::tuple<float, float, std::string>> triples(const std::vector<M_ObstaclesItem>& items) {
    std::vector<std::tuple<float, float, std::string>> out;
    for (const auto& i : items) out.emplace_back(i.x, i.z, i.type);
    return out;
}

// The file order by z is 30, 10, 20, 10 and the items must come out as 10, 10, 20, 30. The sort
// has to be stable, or Apple and Banana, both at 10, could change places.
TEST(LayoutReading, OutOfOrderFileIsPlacedLikeTheSortedOne) {
    const auto shuffled = parseLayout(R"([
        {"x": 1, "y": 0, "z": 30, "type": "Stone"},
        {"x": -1, "y": 0, "z": 10, "type": "Apple"},
        {"x": 0, "y": 5, "z": 20, "type": "End"},
        {"x": 2, "y": 0, "z": 10, "type": "Banana"}])",
                                      "Levels/7");
    const auto sorted = parseLayout(R"([
        {"x": -1, "z": 10, "type": "Apple"},
        {"x": 2, "z": 10, "type": "Banana"},
        {"x": 0, "z": 20, "type": "End"},
        {"x": 1, "z": 30, "type": "Stone"}])",
                                    "Levels/7");
    ASSERT_TRUE(shuffled.ok());
    ASSERT_TRUE(sorted.ok());
    EXPECT_EQ(triples(shuffled.items), triples(sorted.items));
    // Equal z keeps file order: Apple was before Banana in both.
    EXPECT_EQ(shuffled.items[0].type, "Apple");
    // End is at index 2 after sorting, and its y of 5 has moved with it.
    EXPECT_FLOAT_EQ(shuffled.items[2].y, 5.f);
}

// Each file shows a different outcome: a list with one bad entry is still Ok, an object in place
// of a list and a text cut short are both Malformed, and a file that does not exist is Missing.
TEST(LayoutReading, StatusesAndBackslashPaths) {
    AssetFolder assets;
    assets.write("Levels/12.json", R"([{"x": 0.5, "z": 3, "type": "Apple"}, 7, {"type": "End", "z": 9}])");
    assets.write("ObstacleChunk/Hard/3.json", R"({"x": 1})");
    assets.write("RewardLevels/1.json", R"([{"x": 0, "z": 1, "type": )");
    SdkLogCapture log;

    // The path holds a single backslash and must find Levels/12.json. The warning below shows the
    // name with a forward slash.
    const auto level = readLayout(assets.resources(), "Levels\\12");
    ASSERT_TRUE(level.ok());
    // The entry 7 is skipped, and End is kept although it has no x.
    ASSERT_EQ(level.items.size(), 2u);
    EXPECT_FLOAT_EQ(level.items[0].x, 0.5f);
    EXPECT_EQ(level.items[1].type, "End");
    EXPECT_TRUE(SdkLogCapture::saw({"Levels/12[1]", "skipped"}));

    EXPECT_EQ(readLayout(assets.resources(), "ObstacleChunk\\Hard\\3").status, LayoutStatus::Malformed);
    EXPECT_TRUE(SdkLogCapture::saw({"ObstacleChunk/Hard/3", "list of obstacles"}));
    EXPECT_EQ(readLayout(assets.resources(), "RewardLevels\\1").status, LayoutStatus::Malformed);
    EXPECT_TRUE(SdkLogCapture::saw({"RewardLevels/1", "malformed JSON"}));

    // Earlier reads in this test have logged lines, which would make the emptiness check below
    // fail.
    SdkLogCapture::clear();
    EXPECT_EQ(readLayout(assets.resources(), "Levels\\13").status, LayoutStatus::Missing);
    EXPECT_TRUE(SdkLogCapture::lines().empty()); // the caller's fallback decides what to say
}

} // namespace
