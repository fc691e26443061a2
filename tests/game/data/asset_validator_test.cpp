/*
 * Checks validateAssets by writing a small, complete set of game files to a folder, spoiling one
 * thing at a time and expecting one problem, on the right file, with a telling piece of its
 * message. The good files come from goodAssets(), with configure() supplying the table that most
 * cases alter; validate() writes them out and runs the check. Component fields are checked against
 * a registry that one test fills itself, before the check runs. The last tests cover an empty
 * folder, the printed report and the assets the game ships.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "game/data/asset_validator.hpp"
#include "platform/core/resources.hpp"
#include "data_test_support.hpp"

using namespace game;
using data_test::AssetFolder;
using data_test::SdkLogCapture;

namespace {

using Files = std::map<std::string, std::string>;

// The % marks are filled in by configure(), and the text is no valid JSON before that. The numbers
// fit together: the bands 3..10 and 11..9999 leave no gap, and after one failure the first band
// asks for 1 + 1 = 2 Easy sections, just what the two files allow.
constexpr const char* goodConfigure = R"({
  "RoadWidth": 6, "BlankLength": 5, "LevelObstacleFileCount": 2, "RewardLevelFileCount": 1,
  "ObstacleChunkLength": 20,
  "EasyObstacleChunkFileCount": 2, "NormalObstacleChunkFileCount": 2, "HardObstacleChunkFileCount": 2,
  "LevelSettings": {
    "Speeds": [{"level": 5, "speed": 12}, {"level": 9999, "speed": 14}],
    "RandomObstacleChunks": [{"levelUL": 3, "levelDL": 10, "easy": 1, "normal": 1, "hard": 1},
                             {"levelUL": 11, "levelDL": 9999, "easy": 0, "normal": 1, "hard": 2}],
    "AbateDifficulty": [%ABATE%]
  },
  "TaskItemConfigure": [{"taskType": %TASK%, "targetCount": 1}],
  "ObstacelEndChunkDistance": %ENDDIST%
})";

// Empty arguments keep the good table's part.
std::string configure(std::string speeds = "",
                      std::string bands = "", std::string abate = "",
                      std::string task = "2", std::string endDistance = "3") {
    std::string text = goodConfigure;
    // Replaces the first match only. A key that is not in the text makes std::string::replace
    // throw, so a change to the table that loses a mark shows up at once.
    auto replace = [&](const std::string& key, const std::string& value) {
        text.replace(text.find(key), key.size(), value);
    };
    replace("%ABATE%", abate.empty() ? R"({"failCount": 1, "easy": 1, "hard": -1})" : abate);
    replace("%TASK%", task);
    replace("%ENDDIST%", endDistance);
    // Has to match the table above character for character, spaces included.
    const std::string speedKey = R"([{"level": 5, "speed": 12}, {"level": 9999, "speed": 14}])";
    if (!speeds.empty()) text.replace(text.find(speedKey), speedKey.size(), speeds);
    if (!bands.empty()) {
        const std::string bandKey = R"("RandomObstacleChunks": [)";
        const auto from = text.find(bandKey) + bandKey.size();
        // Found by the line break and indentation before "AbateDifficulty", so the table's layout
        // counts. Without a match, the replacement below would swallow the rest of the text.
        const auto to = text.find("],\n    \"AbateDifficulty\"");
        text.replace(from, to - from, bands);
    }
    return text;
}

// The default list has four decals, the fewest a list with entries may have, each starting with
// its tint; an empty list is accepted too. The decals are pasted in as raw JSON, so a caller
// passes the brackets as well.
std::string obstacle(const char* name, const char* decals = R"(["#FF0000_a", "#00FF00_b", "#0000FF_c", "#FFFFFF_d"])") {
    return std::string(R"({"name": ")") + name + R"(", "components": [{"type": "M_Obstacle", "decals": )" + decals +
           "}]}";
}

// Each count in the configure table is met by files here: two levels, one reward level and two
// sections for each difficulty. Each type the layouts use has its template, too. The map is
// returned by value, so a case can spoil its own copy.
Files goodAssets() {
    const std::string level = R"([{"x": 0, "z": 1, "type": "Apple"}, {"x": 0, "z": 5, "type": "End"}])";
    // At z 2 the item lies well inside a section length of 20, and there is no End, which only the
    // closing section may hold.
    const std::string section = R"([{"x": 1, "z": 2, "type": "Stone"}])";
    return {
        {"configure", configure()},
        {"drawConfigure", R"({"skin": [{"getSkinNumByDraw": 0, "skinProbability": [50, 100]}],
                              "coin": {"getCoinNum": [10], "probability": [100]}})"},
        {"ShopItem/shopItem", R"([{"id": 0, "skin": "Skin_A", "mainColor": "#FFFFFF", "trailingFX": "fx_a"}])"},
        {"ShopItem/Skin/Skin_A", R"({"name": "Skin_A"})"},
        {"ShopItem/TrailingFX/fx_a", R"({"name": "fx_a"})"},
        {"ShopItem/TrailingFX/fx_trail", R"({"name": "fx_trail"})"},
        {"Levels/1", level},
        {"Levels/2", level},
        {"RewardLevels/1", R"([{"x": 0, "z": 1, "type": "Money"}, {"x": 0, "z": 5, "type": "End"}])"},
        {"ObstacleChunk/Easy/1", section},
        {"ObstacleChunk/Easy/2", section},
        {"ObstacleChunk/Normal/1", section},
        {"ObstacleChunk/Normal/2", section},
        {"ObstacleChunk/Hard/1", section},
        {"ObstacleChunk/Hard/2", section},
        {"ObstacleChunk/end", R"([{"x": 0, "z": 2, "type": "End"}])"},
        {"Prefabs/Obstacle/Apple", obstacle("Apple")},
        {"Prefabs/Obstacle/Stone", obstacle("Stone")},
        {"Prefabs/Obstacle/Money", obstacle("Money", "[]")},
        {"Prefabs/Obstacle/End", R"({"name": "End"})"},
        {"Prefabs/Road/Chunk", R"({"name": "Chunk", "components": [{"type": "M_Chunk", "decals": ["road_a"]}]})"},
    };
}

// A new folder for each call keeps one case's files out of the next. Keys leave out ".json", so
// they match the names that problems are reported under, and a file is made missing by erasing its
// key.
std::vector<Problem> validate(const Files& files) {
    AssetFolder assets;
    for (const auto& [path, text] : files) assets.write(path + ".json", text);
    return validateAssets(assets.resources());
}

// Goes into the failure messages: a wrong count says little until the problems behind it are
// listed.
std::string describe(const std::vector<Problem>& problems) {
    std::ostringstream out;
    for (const auto& p : problems) out << "\n  " << p.file << ": " << p.message;
    return out.str();
}

// The cases below rest on this: expecting exactly one problem proves something only if the
// unspoiled files give none.
TEST(AssetCheck, GoodFixtureHasNoProblems) {
    SdkLogCapture quiet;
    const auto problems = validate(goodAssets());
    EXPECT_TRUE(problems.empty()) << describe(problems);
}

// A mistake must bring one problem and no others in its wake, so each case is built to break a
// single rule and keep the rest.
TEST(AssetCheck, EachKindOfMistakeIsReportedOnItsFile) {
    struct Case {
        const char* name;
        // Gets a fresh copy of the good files and may change, add or erase entries.
        std::function<void(Files&)> mistake;
        const char* file;
        // Only a part of the message, but enough to show which rule was broken and, where it
        // counts, with which numbers.
        const char* fragment;
    };
    const std::string level = R"([{"x": 0, "z": 1, "type": "Apple"}, {"x": 0, "z": 5, "type": "End"}])";
    const Case cases[] = {
        {"first speed of 8", [](Files& f) { f["configure"] = configure(R"([{"level": 5, "speed": 8}])"); },
         "configure", "must be above 8"},
        {"empty speed table", [](Files& f) { f["configure"] = configure("[]"); }, "configure", "Speeds is empty"},
        {"last speed not positive",
         [](Files& f) { f["configure"] = configure(R"([{"level": 5, "speed": 12}, {"level": 9999, "speed": 0}])"); },
         "configure", "the last speed is 0"},
        {"section count above its files",
         [](Files& f) {
             // Hard asks for 3 with 2 files. Easy starts at 0, so the default easing brings it to
             // 1 and adds no second problem.
             f["configure"] = configure({}, R"({"levelUL": 3, "levelDL": 9999, "easy": 0, "normal": 1, "hard": 3})");
         },
         "configure", "asks for 3 Hard sections but HardObstacleChunkFileCount is 2"},
        {"easing pushes a count above its files",
         [](Files& f) {
             // The easing steps add up. Easy in the first band goes from 1 to 2 and then 3, one
             // more than its files, while the second band starts at 0 and stops at 2, so only one
             // band is reported.
             f["configure"] = configure({}, {}, R"({"easy": 1, "hard": -1}, {"easy": 1, "normal": -1})");
         },
         "configure", "asks for 3 Easy sections after 2 failures"},
        {"a gap between bands",
         [](Files& f) {
             // The bands 3..10 and 12..9999 leave out a single level, so the reported range starts
             // and ends at 11.
             f["configure"] = configure({}, R"({"levelUL": 3, "levelDL": 10, "easy": 1, "normal": 1, "hard": 1},
                                              {"levelUL": 12, "levelDL": 9999, "easy": 1, "normal": 1, "hard": 1})");
         },
         "configure", "levels 11..11 fall in no band"},
        {"no open-ended band",
         [](Files& f) {
             // The last band has to reach 9999; ending at 500 leaves 501 and up without one.
             f["configure"] = configure({}, R"({"levelUL": 3, "levelDL": 500, "easy": 1, "normal": 1, "hard": 1})");
         },
         "configure", "levels 501..9999 fall in no band"},
        {"a task nothing counts", [](Files& f) { f["configure"] = configure({}, {}, R"({"easy": 1})", "0"); },
         "configure", "nothing counts HitBottle"},
        {"a fraction for an integer", [](Files& f) { f["configure"] = configure({}, {}, R"({"easy": 1})", "2", "2.5"); },
         "configure", "'ObstacelEndChunkDistance' should be an integer"},
        {"missing level file", [](Files& f) { f.erase("Levels/2"); }, "Levels/2", "missing"},
        {"missing section file", [](Files& f) { f.erase("ObstacleChunk/Hard/2"); }, "ObstacleChunk/Hard/2", "missing"},
        {"missing closing section", [](Files& f) { f.erase("ObstacleChunk/end"); }, "ObstacleChunk/end", "missing"},
        {"level without an end line", [](Files& f) { f["Levels/1"] = R"([{"x": 0, "z": 1, "type": "Apple"}])"; },
         "Levels/1", "has no End"},
        {"reward level with two end lines",
         [](Files& f) { f["RewardLevels/1"] = R"([{"z": 4, "type": "End"}, {"z": 5, "type": "End"}])"; },
         "RewardLevels/1", "has 2 End lines"},
        {"closing section without an end line", [](Files& f) { f["ObstacleChunk/end"] = "[]"; }, "ObstacleChunk/end",
         "has no End"},
        {"road section with an end line",
         [](Files& f) { f["ObstacleChunk/Easy/1"] = R"([{"z": 3, "type": "End"}])"; }, "ObstacleChunk/Easy/1",
         "holds an End"},
        {"road section item beyond its length",
         [](Files& f) { f["ObstacleChunk/Normal/2"] = R"([{"z": 25, "type": "Stone"}])"; }, "ObstacleChunk/Normal/2",
         "outside the section"},
        {"type without a template",
         [&](Files& f) { f["Levels/1"] = R"([{"z": 1, "type": "Banana"}, {"z": 5, "type": "End"}])"; },
         "Prefabs/Obstacle/Banana", "missing template, used 1 time (first by Levels/1)"},
        {"obstacle decal list shorter than 4",
         [](Files& f) { f["Prefabs/Obstacle/Stone"] = obstacle("Stone", R"(["#FF0000_a", "#00FF00_b", "#0000FF_c"])"); },
         "Prefabs/Obstacle/Stone", "at least 4"},
        {"obstacle decal without its tint",
         [](Files& f) { f["Prefabs/Obstacle/Apple"] = obstacle("Apple", R"(["red", "#00FF00_b", "#0000FF_c", "#FFFFFF"])"); },
         "Prefabs/Obstacle/Apple", "does not start with its tint"},
        {"malformed table", [](Files& f) { f["drawConfigure"] = "{"; }, "drawConfigure", "malformed JSON"},
        {"malformed layout", [](Files& f) { f["Levels/2"] = R"([{"z": 1,)"; }, "Levels/2", "malformed JSON"},
        {"malformed template", [](Files& f) { f["Prefabs/Obstacle/Stone"] = "{\"name\""; }, "Prefabs/Obstacle/Stone",
         "malformed JSON"},
        {"shop without a starter skin",
         [](Files& f) {
             // The row is fine but for its id: the good table has 0 there, and with 1 as the only
             // id the shop has no starter.
             f["ShopItem/shopItem"] = R"([{"id": 1, "skin": "Skin_A", "mainColor": "#FFFFFF", "trailingFX": "fx_a"}])";
         },
         "ShopItem/shopItem", "no starter skin"},
        {"shop colour that does not parse",
         [](Files& f) {
             // The id stays 0, so the starter check still passes and the colour is the one thing
             // wrong.
             f["ShopItem/shopItem"] = R"([{"id": 0, "skin": "Skin_A", "mainColor": "blu", "trailingFX": "fx_a"}])";
         },
         "ShopItem/shopItem", "no HTML colour"},
        {"skin without a template", [](Files& f) { f.erase("ShopItem/Skin/Skin_A"); }, "ShopItem/Skin/Skin_A",
         "missing template"},
        {"draw odds beyond 100",
         [](Files& f) {
             f["drawConfigure"] = R"({"skin": [{"getSkinNumByDraw": 0, "skinProbability": [150]}],
                                      "coin": {"getCoinNum": [10], "probability": [100]}})";
         },
         "drawConfigure", "outside 0..100"},
        {"draw coin lists of different lengths",
         [](Files& f) {
             // Two amounts need two probabilities. The skin row also leaves out getSkinNumByDraw,
             // and that must not count as a problem.
             f["drawConfigure"] = R"({"skin": [{"skinProbability": [50]}], "coin": {"getCoinNum": [10, 20], "probability": [100]}})";
         },
         "drawConfigure", "2 amounts but 1 probabilities"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        SdkLogCapture quiet;
        Files files = goodAssets();
        tc.mistake(files);
        const auto problems = validate(files);
        // An assert, as problems[0] is read next. It leaves the whole test on a failure, so the
        // cases after the failing one do not run.
        ASSERT_EQ(problems.size(), 1u) << describe(problems);
        EXPECT_EQ(problems[0].file, tc.file);
        EXPECT_NE(problems[0].message.find(tc.fragment), std::string::npos) << problems[0].message;
    }
}

// With the game's component types known, a field a type does not bind is refused on its file,
// naming the object, the type and the field; a layout is checked like a template.
TEST(AssetCheck, FieldsATypeDoesNotBindAreRefused) {
    struct Case {
        const char* name;
        const char* file;
        const char* text;
        const char* fragment; // empty: no problem
    };
    // The first two rows show how the object is named: the path from the template's root, joined
    // by slashes. The third names an unknown type, and the last two must pass.
    const Case cases[] = {
        {"a typo on a child", "Prefabs/Obstacle/Apple",
         R"({"name": "Apple", "components": [{"type": "M_Obstacle", "decals": []}],
             "children": [{"name": "Whole", "children": [{"name": "Body",
               "components": [{"type": "Dot", "size": 1, "sise": 2}]}]}]})",
         "object 'Apple/Whole/Body': Dot has no field 'sise'"},
        {"a typo in a screen layout", "Scenes/UI/PlayUI",
         R"({"name": "PlayUI", "children": [{"name": "Coins", "components": [{"type": "Dot", "colour": "red"}]}]})",
         "object 'PlayUI/Coins': Dot has no field 'colour'"},
        {"a type the game does not have", "Prefabs/Effect/fx",
         R"({"name": "fx", "components": [{"type": "Dott", "size": 1}]})", "component type 'Dott' is not one the game has"},
        {"type and enabled are every component's", "Prefabs/Effect/fx",
         R"({"name": "fx", "components": [{"type": "Dot", "enabled": false, "size": 1}]})", ""},
        {"a type without a list of fields is not checked", "Prefabs/Effect/fx",
         R"({"name": "fx", "components": [{"type": "Free", "anything": 1}]})", ""},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        SdkLogCapture quiet;
        AssetFolder assets;
        Files files = goodAssets();
        // Replaces the good Apple template in the first row and adds a new file in the others.
        // validate() is not used, because the registry has to be filled between writing the files
        // and checking them.
        files[tc.file] = tc.text;
        for (const auto& [path, text] : files) assets.write(path + ".json", text);
        auto& registry = assets.resources().registry();
        // Builds nothing, since the test is about type names and field lists, not working
        // components.
        auto none = [](platform::Object&, const nlohmann::json&, platform::BuildContext&) {
            return std::unique_ptr<platform::Component>();
        };
        // Static, so the lists outlive this pass of the loop however the registry holds them. They
        // must include the fields goodAssets() uses, "decals" here, or the good files would be
        // refused as well.
        static constexpr const char* obstacleFields[] = {"obstacleType", "destroyFx", "cutFx", "decals"};
        static constexpr const char* chunkFields[] = {"decals"};
        static constexpr const char* dotFields[] = {"size"};
        registry.add("M_Obstacle", none, obstacleFields);
        registry.add("M_Chunk", none, chunkFields);
        registry.add("Dot", none, dotFields);
        // Added without a list, which means its fields are unknown, not that it has none.
        registry.add("Free", none);
        const auto problems = validateAssets(assets.resources());
        // A row without a fragment expects no problem and ends here, before problems[0] is read.
        if (*tc.fragment == 0) {
            EXPECT_TRUE(problems.empty()) << describe(problems);
            continue;
        }
        ASSERT_EQ(problems.size(), 1u) << describe(problems);
        EXPECT_EQ(problems[0].file, tc.file);
        EXPECT_NE(problems[0].message.find(tc.fragment), std::string::npos) << problems[0].message;
    }
}

// Exactly these three, in this order. The numbers of level and section files come from configure,
// so without it no missing level or section is reported on top.
TEST(AssetCheck, MissingTablesAreEachReported) {
    SdkLogCapture quiet;
    AssetFolder empty;
    const auto problems = validateAssets(empty.resources());
    std::vector<std::string> files;
    for (const auto& p : problems) files.push_back(p.file);
    EXPECT_EQ(files, (std::vector<std::string>{"configure", "ShopItem/shopItem", "drawConfigure"})) << describe(problems);
}

TEST(AssetCheck, PrintsEachProblemAndCountsThem) {
    SdkLogCapture quiet;
    Files files = goodAssets();
    files.erase("Levels/2");
    AssetFolder assets;
    for (const auto& [path, text] : files) assets.write(path + ".json", text);
    std::ostringstream out;
    // The return value is the number of problems, and the printed summary gives the same count,
    // with "problem" in the singular for one.
    EXPECT_EQ(printAssetProblems(assets.resources(), out), 1);
    EXPECT_NE(out.str().find("Levels/2: missing"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("1 problem found"), std::string::npos) << out.str();

    // A stream of its own, so "no problems" is looked for in the second report alone.
    std::ostringstream clean;
    AssetFolder good;
    for (const auto& [path, text] : goodAssets()) good.write(path + ".json", text);
    EXPECT_EQ(printAssetProblems(good.resources(), clean), 0);
    EXPECT_NE(clean.str().find("no problems"), std::string::npos);
}

// The shipped content: the only thing allowed to be wrong is a template that another part of the
// game has not delivered yet.
TEST(AssetCheck, ShippedAssetsOnlyLackTemplates) {
    SdkLogCapture quiet;
    // Reads the source tree's assets in place, through an engine pointed at them, not through a
    // temporary folder.
    platform::Engine engine(platform::EngineOptions{1, std::string(ORCHARD_SOURCE_DIR) + "/assets", {}});
    const auto problems = validateAssets(engine.resources());
    // The message must start with these words. A plain "missing", as reported for a level or
    // section file, therefore still fails the test.
    for (const auto& p : problems) EXPECT_EQ(p.message.rfind("missing template", 0), 0u) << p.file << ": " << p.message;
}

} // namespace
