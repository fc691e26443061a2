/*
 * Checks how the engine finds data files by path and builds objects from JSON templates, and what
 * it does with files that are missing or bad. Each test gets a folder of its own filled with small
 * templates, an engine that reads from it, and a log sink that keeps messages for searching. A
 * template is turned into a tree of objects, its components come from factories registered by type
 * name, and references between objects are filled in by deferred actions once the tree is there.
 * Bad data leads to a null result or a left-out part together with a log message, and the tests
 * check for both.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/core/engine.hpp"
#include "platform/core/json_fields.hpp"
#include "platform/core/log.hpp"
#include "platform/core/resources.hpp"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Stands in for a game component with a plain field and a reference to another object. It records
// in awake whether the reference was already set.
struct Spin : Component {
    float speed = 0;
    Weak<Object> target;
    bool awokeWithTarget = false;
    void awake() override { awokeWithTarget = bool(target); }
};

// Static because the log sink is a lambda without captures and cannot reach the fixture. The lines
// are shared by all tests in the process, so SetUp has to clear them.
std::vector<std::string>& captured() {
    static std::vector<std::string> lines;
    return lines;
}

struct ResourcesFixture : ::testing::Test {
    // The process id and the test name keep tests that run side by side out of each other's
    // folder.
    fs::path dir = fs::temp_directory_path() / ("orchard-res-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Held by pointer because the engine can be made only after the folder exists and has to go
    // before the folder is removed.
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        // Makes the deepest folder first, since write opens files but creates no folders.
        fs::create_directories(dir / "Prefabs/Obstacle");
        write("configure.json", R"({"speed": [9, 10]})");
        write("Prefabs/Obstacle/Apple.json", R"({
            "name": "Apple", "tag": "Fruit", "position": [1, 2, 3],
            "components": [{"type": "Spin", "speed": 2.5, "target": "Pieces"}],
            "children": [
              {"name": "Model"},
              {"name": "Pieces", "active": false, "children": [{"name": "Left"}, {"name": "Right"}]}
            ]})");
        // Cut off in the middle of an array, so it cannot be parsed.
        write("Prefabs/Obstacle/Broken.json", R"({"name": "Broken", "children": [)");
        write("Prefabs/Obstacle/Odd.json", R"({"name": "Odd", "components": [{"type": "NoSuchThing"}]})");
        write("Prefabs/Obstacle/Loop.json", R"({"name": "Loop", "children": [{"template": "Prefabs/Obstacle/Loop"}]})");
        // Includes the Apple template and gives it another name and position; whatever is not
        // named here comes from Apple.
        write("Prefabs/Obstacle/Basket.json", R"({"name": "Basket",
            "children": [{"template": "Prefabs/Obstacle/Apple", "name": "Inner", "position": [0, 0, 9]}]})");
        engine = std::make_unique<Engine>(EngineOptions{1, dir.string(), {}});
        engine->resources().registry().add(
            "Spin", [](Object&, const nlohmann::json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
                auto spin = std::make_unique<Spin>();
                spin->speed = fields::value<float>(j, "speed", 0.f);
                const std::string path = fields::text(j, "target");
                // The component is handed back to the caller below, so the deferred action keeps a
                // plain pointer to it.
                Spin* raw = spin.get();
                // The target is a child that may not exist yet while the component is being made,
                // so the search is put off. The action takes the path by value and the context by
                // reference, and so must run while that context is alive.
                ctx.defer([raw, &ctx, path] { raw->target = ctx.find(path); });
                return spin;
            });
        captured().clear();
        // Set after the engine is made, so only messages from here on are captured.
        Log::setSink([](LogLevel, std::string_view m) { captured().emplace_back(m); });
    }
    void TearDown() override {
        // The sink is taken away first, so messages from the engine's teardown do not reach the
        // captured lines.
        Log::setSink(nullptr);
        engine.reset();
        fs::remove_all(dir);
    }
    void write(const std::string& rel, const std::string& text) {
        std::ofstream(dir / rel) << text;
    }
    // Looks through everything captured since the last clear, so one test's needles must be
    // distinct enough not to match an earlier message.
    bool logged(const std::string& needle) {
        for (auto& l : captured())
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }
};

} // namespace

TEST_F(ResourcesFixture, TextAssetsByPathWithoutExtension) {
    EXPECT_EQ(engine->resources().text("configure").value_or(""), R"({"speed": [9, 10]})");
    EXPECT_FALSE(engine->resources().text("missing").has_value());
    // A path that climbs out with .. gives no text, just as a missing name does.
    EXPECT_FALSE(engine->resources().text("../etc/passwd").has_value());
}

TEST_F(ResourcesFixture, TemplateBuildsTreeWithComponentsAndDeferredReferences) {
    Object* parent = engine->createObject("Obstacles");
    // A backslash is a folder separator, as in the layout files.
    Object* apple = engine->resources().instantiate("Prefabs\\Obstacle\\Apple", parent);
    ASSERT_NE(apple, nullptr);
    EXPECT_EQ(apple->parent(), parent);
    EXPECT_EQ(apple->tag(), "Fruit");
    EXPECT_EQ(apple->localPosition(), Vec3(1, 2, 3));
    ASSERT_EQ(apple->childCount(), 2);
    EXPECT_EQ(apple->child(0)->name(), "Model");
    // Only Pieces carries the inactive flag; Left has none of its own and is off through its
    // parent.
    EXPECT_FALSE(apple->find("Pieces")->activeSelf());
    EXPECT_FALSE(apple->find("Pieces/Left")->activeInHierarchy());
    auto* spin = apple->getComponent<Spin>();
    ASSERT_NE(spin, nullptr);
    EXPECT_FLOAT_EQ(spin->speed, 2.5f);
    EXPECT_TRUE(spin->awokeWithTarget); // references are wired before any hook runs
    // The name in the JSON led to the Pieces of this very tree.
    EXPECT_EQ(spin->target.get(), apple->find("Pieces"));
}

TEST_F(ResourcesFixture, IncludedTemplateTakesOverrides) {
    Object* basket = engine->resources().instantiate("Prefabs/Obstacle/Basket");
    ASSERT_NE(basket, nullptr);
    // Found under the overriding name, not as Apple.
    Object* inner = basket->findChild("Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->localPosition(), Vec3(0, 0, 9));
    // The tag and the Spin component are not mentioned in Basket, so they show that Apple's own
    // values survive the overrides.
    EXPECT_EQ(inner->tag(), "Fruit");
    EXPECT_NE(inner->getComponent<Spin>(), nullptr);
}

TEST_F(ResourcesFixture, BadTemplatesAreNoSuchResourceWithTheFileNamed) {
    EXPECT_EQ(engine->resources().instantiate("Prefabs/Obstacle/Missing"), nullptr);
    EXPECT_TRUE(logged("Prefabs/Obstacle/Missing"));
    EXPECT_EQ(engine->resources().instantiate("Prefabs/Obstacle/Broken"), nullptr);
    // The message names the file with its extension, although the template was asked for without
    // it.
    EXPECT_TRUE(logged("Broken.json"));
    // An unknown component is skipped; the object is still made.
    Object* odd = engine->resources().instantiate("Prefabs/Obstacle/Odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_TRUE(odd->components().empty());
    EXPECT_TRUE(logged("NoSuchThing"));
    // A template that includes itself stops at a bounded depth.
    EXPECT_NE(engine->resources().instantiate("Prefabs/Obstacle/Loop"), nullptr);
    EXPECT_TRUE(logged("nest too deeply"));
}

// Building copies component fields, and a copy recurses once per level: a few kilobytes of '['
// used to overflow the stack. Such data is refused by every way in; brackets in text do not count.
TEST_F(ResourcesFixture, DeeplyNestedDataIsRefusedNotBuilt) {
    const auto withSpeed = [](const std::string& speed) {
        return R"({"name": "Deep", "components": [{"type": "Spin", "speed": )" + speed + "}]}";
    };
    // The brackets balance, so the text is well-formed JSON and only its depth can be the reason
    // for refusing it.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The same number of opening brackets inside a string, which adds no depth at all.
    const std::string shallowInText = "\"" + std::string(100000, '[') + "\"";
    write("Prefabs/Obstacle/Deep.json", withSpeed(deep));
    auto& res = engine->resources();
    // One way of getting a template into the engine. The file way ignores the text it is given and
    // reads Deep.json, written above.
    struct Case {
        const char* way;
        std::function<Object*(const std::string&)> build;
    };
    const Case cases[] = {
        {"file", [&](const std::string&) { return res.instantiate("Prefabs/Obstacle/Deep"); }},
        {"json", [&](const std::string& t) { return res.instantiateJson(t, "Prefabs/Obstacle/Deep"); }},
        {"text", [&](const std::string& t) {
             auto templ = res.templateFromText("Prefabs/Obstacle/Deep", t);
             return templ ? res.instantiate(*templ) : nullptr;
         }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.way);
        // Empties the lines, or a message from the way before would satisfy the check.
        captured().clear();
        EXPECT_EQ(tc.build(withSpeed(deep)), nullptr);
        EXPECT_TRUE(logged("nests deeper than"));
        // Deep.json holds the deep data only, so there is no second text to try for this way.
        if (std::string(tc.way) == "file") continue;
        captured().clear();
        // Here speed is a string where a number is expected, and the object is built all the same.
        EXPECT_NE(tc.build(withSpeed(shallowInText)), nullptr);
        EXPECT_FALSE(logged("nests deeper than"));
    }
}

// A missing asset is reported by a null result, so callers have to check before use.
TEST_F(ResourcesFixture, MissingTexturesSpritesAndClipsAreNull) {
    EXPECT_EQ(engine->resources().texture("Textures/none"), nullptr);
    EXPECT_EQ(engine->resources().sprite("Sprites/none"), nullptr);
    EXPECT_EQ(engine->resources().clip("Audio/none"), nullptr);
}
