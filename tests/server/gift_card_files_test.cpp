/*
 * Checks the gift card tables from two sides: the validator on JSON text, and the folder-backed
 * store that serves them. The validator tests start from the built-in tables, which must pass,
 * then break one detail at a time and look for the complaint that names it. The store test runs in
 * a temporary folder, where seeding has to come before the files are read back. Problems are
 * reported as text, and an empty string means the table is accepted.
 */
#include "server/gift_card_files.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "server_fixture.hpp"

using reward_server::checkGiftCard;
using Json = nlohmann::ordered_json;

namespace {

// Parses anew on each call, so a case can spoil its card without affecting the next one.
Json goodCard() { return Json::parse(reward_server::builtInDefault("Foreign.json")); }

} // namespace

TEST(GiftCardCheck, BuiltInDefaultsAreUsable) {
    for (const char* name : {"Foreign.json", "China.json"}) {
        SCOPED_TRACE(name);
        std::string compact;
        EXPECT_EQ(checkGiftCard(reward_server::builtInDefault(name), &compact), "");
        // This also relies on the built-in tables having no space inside a string value, since
        // compacting would have to keep it.
        EXPECT_EQ(compact.find_first_of(" \n"), std::string::npos);
        // Compacting keeps the row order the game addresses by position.
        EXPECT_EQ(Json::parse(compact).dump(), Json::parse(reward_server::builtInDefault(name)).dump());
    }
    EXPECT_FALSE(reward_server::builtInDefault("ranking_seed.json").empty());
    EXPECT_TRUE(reward_server::builtInDefault("Other.json").empty());
}

TEST(GiftCardCheck, RefusesTablesTheGameWouldMisread) {
    struct Case {
        const char* what;
        std::function<void(Json&)> spoil;
        const char* mentions;
    };
    const Case cases[] = {
        {"code as text", [](Json& j) { j["code"] = "200"; }, "code"},
        {"no email", [](Json& j) { j.erase("email"); }, "email"},
        {"no vice modules", [](Json& j) { j.erase("vice_model"); }, "vice_model"},
        {"amount rows out of order",
         [](Json& j) {
             // Built as a new object because ordered_json keeps insertion order: "2" comes first
             // here, whereas assigning to existing keys would leave them in their old places.
             Json d;
             d["2"] = 5;
             d["1"] = 6;
             j["dollar"] = d;
         },
         "dollar row 1"},
        {"negative amount", [](Json& j) { j["dollar"]["3"] = -5; }, "dollar row '3'"},
        {"empty amounts", [](Json& j) { j["dollar"] = Json::object(); }, "dollar"},
        {"range without comma", [](Json& j) { j["limit"]["7"] = 3; }, "limit row '7'"},
        {"range backwards", [](Json& j) { j["probability"]["9,2"] = 3; }, "probability row '9,2'"},
        {"range with letters", [](Json& j) { j["probability"]["a,b"] = 3; }, "probability row 'a,b'"},
        {"probability over 100", [](Json& j) { j["probability"]["1,3"] = 101; }, "probability row '1,3'"},
        {"module id not a number", [](Json& j) { j["vice_model"]["x"] = j["vice_model"]["1"]; }, "vice_model 'x'"},
        {"type_id differs from the id", [](Json& j) { j["vice_model"]["2"]["type_id"] = 3; }, "type_id"},
        {"limit_cap as text", [](Json& j) { j["vice_model"]["1"]["limit_cap"] = "true"; }, "limit_cap"},
        {"module amounts broken", [](Json& j) { j["vice_model"]["1"]["dollar"]["1"] = 1.5; }, "vice_model '1' dollar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json card = goodCard();
        c.spoil(card);
        std::string problem = checkGiftCard(card.dump());
        // An accepted table returns an empty string, which contains none of these words, so this
        // check fails for a missed fault as well as for a wrong message.
        EXPECT_NE(problem.find(c.mentions), std::string::npos) << problem;
    }
    EXPECT_EQ(checkGiftCard("{\"code\":"), "not valid JSON");
    EXPECT_EQ(checkGiftCard("[]"), "not a JSON object");
}

TEST(GiftCardFilesTest, SeedsMissingFilesAndKeepsTheOperatorsOwn) {
    server_test::TempDir dir;
    const auto configDir = dir.path() / "config";
    std::filesystem::create_directories(configDir);
    Json own = goodCard();
    own["email"] = "owner@orchardrun.example";
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before the store looks at it.
    std::ofstream(configDir / "Foreign.json") << own.dump(2);

    reward_server::GiftCardFiles files(configDir, [](std::string_view plain) { return "sealed:" + std::string(plain); },
                                       std::chrono::milliseconds(0));
    EXPECT_TRUE(files.seed());
    EXPECT_TRUE(std::filesystem::exists(configDir / "China.json"));
    auto foreign = files.current(reward_server::Country::Foreign);
    EXPECT_EQ(Json::parse(foreign->plain)["email"], "owner@orchardrun.example");
    EXPECT_EQ(foreign->sealed, "sealed:" + foreign->plain);

    // A broken file at start is reported and the built-in table answers instead.
    std::ofstream(configDir / "China.json") << "{ not json";
    reward_server::GiftCardFiles again(configDir, nullptr, std::chrono::milliseconds(0));
    again.seed();
    // Parsing and dumping both sides ignores whitespace but still compares row order.
    EXPECT_EQ(Json::parse(again.current(reward_server::Country::China)->plain).dump(),
              Json::parse(reward_server::builtInDefault("China.json")).dump());
    // ... and the operator's broken file is left for them to fix.
    std::ifstream in(configDir / "China.json");
    // Stream buffer iterators do not skip whitespace, so the comparison is exact.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{ not json");
}
