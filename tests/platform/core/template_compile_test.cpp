// A template is worked out once and then built from that plan; what the plan builds must be what
// the JSON builds: the same objects in the same order with the same poses and flags, the same
// components (copies of the one made first where the type allows it), references resolved, and
// the same log lines at every build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/core/template_fields.hpp"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Copied from the first one made; a bad size is logged, so that one is made afresh every time.
struct Dot : Component {
    float size = 1.f;
    // Clones keep the 0, which is how a test tells a copy from a component the factory made.
    int made = 0; // which factory call made it (0 for copies)
    // Only size is carried over. The enabled flag is not, so the build has to apply it to each
    // copy itself.
    std::unique_ptr<Component> clone() const override {
        auto d = std::make_unique<Dot>();
        d->size = size;
        return d;
    }
};

// Not copyable, and it names another object of the template.
struct Link : Component {
    Weak<Object> target;
    // Records whether the reference was already resolved when awake() ran; describe() prints it as
    // "!", so a plan that resolves references later than the JSON build does would show up as a
    // difference.
    bool awokeWithTarget = false;
    void awake() override { awokeWithTarget = bool(target); }
};

// Runs on through the whole process and is not reset between tests, so compare differences and not
// absolute values.
int g_dotsMade = 0;

// Reached through a function because the log sink captures nothing.
std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
}

// The same list serves the registration and the factory's check for unknown fields, so the two
// cannot drift apart.
constexpr const char* kDotFields[] = {"size"};
constexpr const char* kLinkFields[] = {"to"};

struct Compiled : ::testing::Test {
    // Process id and test name keep parallel runs and neighbouring tests out of each other's
    // files.
    fs::path dir = fs::temp_directory_path() / ("orchard-compile-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        fs::create_directories(dir / "Prefabs");
        // Covers a disabled component, a refused size (-1), a reference to a grandchild, an
        // inactive subtree and a child that is not an object.
        write("Prefabs/Inner", R"({
            "name": "Inner", "tag": "Fruit", "layer": 3, "position": [1, 2, 3], "rotation": [0, 90, 10],
            "components": [{"type": "Dot", "size": 2}, {"type": "Dot", "size": 4, "enabled": false},
                           {"type": "Link", "to": "Pieces/Left"}],
            "children": [
              {"name": "Model", "scale": [2, 2, 2], "components": [{"type": "Dot", "size": -1}]},
              {"name": "Pieces", "active": false, "children": [{"name": "Left"}, {"name": "Right", "tag": "Half"}]},
              "stray"
            ]})");
        // Covers a nested template with every override at once and added children, then a plain
        // nested one, a missing one, an unknown field, an unregistered type, and "components" and
        // "children" of the wrong JSON type.
        write("Prefabs/Outer", R"({
            "name": "Outer",
            "components": [{"type": "Dot", "size": 3, "colour": "red"}, {"type": "NoSuchThing"}],
            "children": [
              {"template": "Prefabs/Inner", "name": "Kept", "tag": "Basket", "position": [0, 0, 9],
               "rotation": [45, 0, 0], "scale": [3, 3, 3], "active": false, "layer": 7,
               "components": [{"type": "Link", "to": "Kept/Model"}], "children": [{"name": "Extra"}]},
              {"template": "Prefabs/Inner"},
              {"template": "Prefabs/Missing"},
              7,
              {"name": "Odd", "components": {"type": "Dot"}, "children": "none"}
            ]})");
        // Names itself as its own child, so both ways of building must stop the recursion, and at
        // the same depth.
        write("Prefabs/Loop", R"({"name": "Loop", "children": [{"template": "Prefabs/Loop"}]})");
        // Here the root itself is a template reference with overrides, not just a child.
        write("Prefabs/Root", R"({"template": "Prefabs/Inner", "name": "Top", "active": false})");
        engine = std::make_unique<Engine>(EngineOptions{1, dir.string(), {}});
        auto& registry = engine->resources().registry();
        // FromFirst lets later builds clone the first Dot instead of calling this factory,
        // provided making it logged nothing.
        registry.add(
            "Dot",
            [](Object& o, const nlohmann::json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
                TemplateFields f(j, o, ctx, "Dot");
                f.complainAboutUnknown(kDotFields);
                auto d = std::make_unique<Dot>();
                d->size = f.number("size", 1.f);
                // A size of -1 is logged by refuse() and becomes 1, and that log line is what
                // rules out copying.
                if (d->size < 0.f) d->size = f.refuse("size", "is negative", 1.f);
                // Incremented before it is stored, so the factory's numbers start at 1 and 0 stays
                // reserved for copies.
                d->made = ++g_dotsMade;
                return d;
            },
            kDotFields, ComponentRegistry::Copies::FromFirst);
        registry.add(
            "Link",
            [](Object& o, const nlohmann::json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
                auto link = std::make_unique<Link>();
                const std::string path = TemplateFields(j, o, ctx, "Link").text("to", "");
                Link* raw = link.get();
                // The lookup waits because the named object may not exist yet: "Pieces/Left" is
                // built below the object that holds the Link. The raw pointer stays usable after
                // ownership moves to the caller, but ctx is held by reference, so deferred work
                // must run while the context is alive.
                ctx.defer([raw, &ctx, path] { raw->target = ctx.find(path); });
                return link;
            },
            kLinkFields);
        // The level is stored with the text, so the same message at another level also counts as a
        // difference.
        Log::setSink([](LogLevel level, std::string_view m) {
            lines().push_back(std::to_string(int(level)) + " " + std::string(m));
        });
        lines().clear();
    }
    void TearDown() override {
        // The sink goes first, so nothing logged while the engine shuts down is recorded.
        Log::setSink(nullptr);
        engine.reset();
        // The error_code form keeps a failed cleanup from throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // engine reads it. The parent directory must already exist.
    void write(const std::string& rel, const std::string& text) { std::ofstream(dir / (rel + ".json")) << text; }
    std::string read(const std::string& rel) {
        std::ifstream in(dir / (rel + ".json"));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Everything a build decides, one line per object, depth first.
    static void describe(const Object* o, std::ostringstream& out, const std::string& indent = "") {
        const auto q = o->localRotation();
        out << indent << o->name() << " tag=" << o->tag() << " layer=" << o->layer() << " pos=" << o->localPosition().x
            << "," << o->localPosition().y << "," << o->localPosition().z << " rot=" << q.w << "," << q.x << "," << q.y
            << "," << q.z << " scale=" << o->localScale().x << "," << o->localScale().y << "," << o->localScale().z
            << " active=" << o->activeSelf() << "/" << o->activeInHierarchy() << " |";
        for (const auto& c : o->components()) {
            const Component& ref = *c;
            // typeid needs a reference to the object to give its dynamic type; on the smart
            // pointer it would name the pointer type.
            out << ' ' << typeid(ref).name() << (c->enabled() ? "" : "(off)");
            if (auto* d = dynamic_cast<const Dot*>(c.get())) out << ":" << d->size;
            if (auto* l = dynamic_cast<const Link*>(c.get()))
                out << "->" << (l->target ? l->target->path() : "none") << (l->awokeWithTarget ? "!" : "");
        }
        out << '\n';
        // The deeper indent puts parentage into the text, so a child attached to the wrong parent
        // changes the result.
        for (const auto* child : o->children()) describe(child, out, indent + "  ");
    }
    static std::string describe(const Object* o) {
        if (!o) return "null";
        std::ostringstream out;
        describe(o, out);
        return out.str();
    }
};

TEST_F(Compiled, BuildsWhatTheJsonBuildsWithTheSameLogLines) {
    for (const char* path : {"Prefabs/Outer", "Prefabs/Inner", "Prefabs/Loop", "Prefabs/Root"}) {
        SCOPED_TRACE(path);
        lines().clear();
        // Building straight from the JSON text gives the reference result that the planned builds
        // are held to.
        const std::string fresh = describe(engine->resources().instantiateJson(read(path), path));
        // A copy, because lines() is cleared before each round.
        const auto freshLines = lines();
        for (int round = 0; round < 2; ++round) { // the second build uses the plan the first worked out
            lines().clear();
            EXPECT_EQ(describe(engine->resources().instantiate(path)), fresh) << "build " << round;
            EXPECT_EQ(lines(), freshLines) << "build " << round;
        }
    }
}

TEST_F(Compiled, CleanCopyableComponentsAreCopiesOfTheFirstOneMade) {
    engine->resources().instantiate("Prefabs/Inner");
    // Taken after the first build, so only the factory calls of the second are counted.
    const int afterFirst = g_dotsMade;
    Object* second = engine->resources().instantiate("Prefabs/Inner");
    ASSERT_NE(second, nullptr);
    // The two clean dots are copies; the one whose size is refused (and logged) is made again.
    EXPECT_EQ(g_dotsMade, afterFirst + 1);
    auto dots = second->getComponents<Dot>();
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_EQ(dots[0]->made, 0);
    EXPECT_FLOAT_EQ(dots[0]->size, 2.f);
    // clone() does not carry the flag, so this shows that the build switches copies off as the
    // template says.
    EXPECT_FALSE(dots[1]->enabled());
    auto* model = second->findChild("Model")->getComponent<Dot>();
    ASSERT_NE(model, nullptr);
    // A non-zero number proves the factory ran again; the size of 1 below is the fallback for the
    // refused -1.
    EXPECT_NE(model->made, 0);
    EXPECT_FLOAT_EQ(model->size, 1.f);
}

TEST_F(Compiled, AddingAComponentTypeIsSeenByTheNextBuild) {
    write("Prefabs/Later", R"({"name": "Later", "components": [{"type": "Late"}]})");
    // The unknown type is skipped and the object is still built, which leaves a plan without the
    // component.
    EXPECT_EQ(engine->resources().instantiate("Prefabs/Later")->components().size(), 0u);
    engine->resources().registry().add("Late", [](Object&, const nlohmann::json&, BuildContext&) {
        return std::unique_ptr<Component>(std::make_unique<Link>());
    });
    // Registering a type must make earlier plans stale; reusing the first one would still give 0
    // components.
    EXPECT_EQ(engine->resources().instantiate("Prefabs/Later")->components().size(), 1u);
}

} // namespace
