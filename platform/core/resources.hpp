#pragma once
// The read-only resource store: text assets, object templates, textures, sprites and clips by path.
// Paths have no extension and use '/' (a backslash is taken as '/'). A missing resource is null.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/math.hpp"

namespace platform {

class Engine;
class Object;
class Component;

struct Texture {
    std::string name; // file name without extension ("#FF8800_stripes")
    std::string file; // where its pixels are
    int width = 0;
    int height = 0;
};

struct Sprite {
    std::string name;
    std::shared_ptr<const Texture> texture;
    Vec2 nativeSize{0.f};
};

struct AudioClip {
    std::string name;
    std::string file;
    float length = 0.f; // seconds, when the file says
};

// Everything a component factory may need while an object is made from a template.
class BuildContext {
public:
    BuildContext(Engine& engine, Object& root, std::string source)
        : engine_(engine), root_(root), source_(std::move(source)) {}
    Engine& engine() const { return engine_; }
    Object& root() const { return root_; }
    // The template's path, for log lines.
    const std::string& source() const { return source_; }
    // Runs once the whole object tree exists, before any hook: for fields that name other objects.
    void defer(std::function<void()> work) { deferred_.push_back(std::move(work)); }
    std::size_t deferredCount() const { return deferred_.size(); }
    // An object of this build by path from its root ("" is the root itself).
    Object* find(std::string_view path) const;
    void runDeferred();

private:
    Engine& engine_;
    Object& root_;
    std::string source_;
    std::vector<std::function<void()>> deferred_;
};

// Builds a component from its JSON fields; returns null (after logging) when the fields are unusable.
using ComponentFactory =
    std::function<std::unique_ptr<Component>(Object&, const nlohmann::json&, BuildContext&)>;

// A component type as templates name it.
struct ComponentType {
    ComponentFactory factory;
    // Every field its factory reads, besides "type" and "enabled" which every component has.
    std::vector<std::string> fields;
    bool fieldsKnown = false;
    // The factory reads nothing but its fields and the resources, and clone() gives the component
    // as it was made: a template makes it once and copies it for each object it builds.
    bool copyable = false;
};

class ComponentRegistry {
public:
    enum class Copies { No, FromFirst };
    void add(std::string type, ComponentFactory factory);
    // A type whose template fields are `fields`, the same list its factory reads through.
    void add(std::string type, ComponentFactory factory, std::span<const char* const> fields,
             Copies copies = Copies::No);
    const ComponentFactory* find(std::string_view type) const;
    const ComponentType* type(std::string_view type) const;
    bool empty() const { return types_.empty(); } // a store set up for data alone
    // Changes whenever a type is added, so what was worked out from the types can be redone.
    std::uint64_t version() const { return version_; }

private:
    std::unordered_map<std::string, ComponentType> types_;
    std::uint64_t version_ = 0;
};

struct CompiledTemplate;

// A parsed template; its JSON stays private to the resource store.
class Template {
public:
    explicit Template(std::string path);
    ~Template();
    const std::string& path() const { return path_; }
    const nlohmann::json& data() const { return *data_; }

private:
    friend class Resources;
    std::string path_;
    std::unique_ptr<nlohmann::json> data_;
    // The tree as a flat list of steps, worked out at the first build from this template.
    mutable std::shared_ptr<const CompiledTemplate> compiled_;
};

class Resources {
public:
    Resources(Engine& engine, std::vector<std::string> roots);
    ~Resources();

    void addRoot(std::string dir);
    const std::vector<std::string>& roots() const { return roots_; }

    // "configure" finds configure.json, configure.txt or configure in the first root that has it.
    std::optional<std::string> text(std::string_view path);
    std::shared_ptr<const Template> loadTemplate(std::string_view path);
    // A template read from text as if it were the file at `path`, which names it in log lines; not
    // kept in the store. Null when malformed.
    std::shared_ptr<const Template> templateFromText(std::string_view path, std::string_view text);
    // A new object tree from a template, under `parent` (scene root when null), its creation hooks
    // already run; null when the template is missing or malformed. The template's JSON is read
    // once, at its first build; later builds repeat what that one worked out. Keep the template
    // (its shared pointer) to keep that work across unloadUnused().
    Object* instantiate(std::string_view path, Object* parent = nullptr);
    Object* instantiate(const Template& templ, Object* parent = nullptr);
    // The same from JSON text, read afresh each time: for scenes assembled in code and for tests.
    Object* instantiateJson(std::string_view json, std::string_view source, Object* parent = nullptr);

    std::shared_ptr<const Texture> texture(std::string_view path);
    std::shared_ptr<const Sprite> sprite(std::string_view path);
    std::shared_ptr<const AudioClip> clip(std::string_view path);

    // Forgets cached resources that nothing else holds any more.
    std::size_t unloadUnused();

    ComponentRegistry& registry() { return registry_; }
    const ComponentRegistry& registry() const { return registry_; }

    // Normalises a resource path: backslashes to '/', no leading "./" or '/'.
    static std::string normalise(std::string_view path);
    // The file for `path` with one of `extensions` ("" for none) in the first root that has it.
    std::optional<std::string> locate(std::string_view path, std::initializer_list<std::string_view> extensions) const;

private:
    std::shared_ptr<const Template> parseTemplate(const std::string& key, std::string_view text, const std::string& where);
    Object* build(const nlohmann::json& node, Object* parent, BuildContext* ctx, const std::string& source, int depth);
    void buildInto(Object& object, const nlohmann::json& node, BuildContext& ctx, const std::string& source, int depth);
    struct Compiling;
    std::shared_ptr<const CompiledTemplate> compile(const Template& templ);
    int compileNode(Compiling& out, const nlohmann::json& node, int parent, const std::string& source, int depth);
    void compileInto(Compiling& out, int at, const nlohmann::json& node, bool overridesOnly, const std::string& source,
                     int depth);
    Object* run(const CompiledTemplate& plan, Object* parent);

    Engine& engine_;
    std::vector<std::string> roots_;
    ComponentRegistry registry_;
    std::unordered_map<std::string, std::shared_ptr<const Template>> templates_;
    std::unordered_map<std::string, std::shared_ptr<const Texture>> textures_;
    std::unordered_map<std::string, std::shared_ptr<const Sprite>> sprites_;
    std::unordered_map<std::string, std::shared_ptr<const AudioClip>> clips_;
};

} // namespace platform
