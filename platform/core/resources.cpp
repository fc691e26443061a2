/*
 * Finds files under the resource roots, caches templates, textures, sprites and clips by
 * normalised path, and builds object trees from JSON. A template is compiled into a flat list of
 * steps when first instantiated and replayed from that list until the component registry changes,
 * while object data given as text is walked directly by build and buildInto. Both routes follow
 * the same order, so a change to one normally belongs in the other too. Each ends by running the
 * deferred work and then finishing the build. Cache entries are shared with their users, and
 * unloadUnused drops those nobody else holds.
 */
#include "platform/core/resources.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/engine.hpp"
#include "platform/core/json_fields.hpp"
#include "platform/core/log.hpp"

namespace platform {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kMaxTemplateDepth = 32; // a template that includes itself must not recurse forever
// Copying a JSON value recurses once per level, and building copies component fields, so a file
// of a few kilobytes of '[' would overflow the stack. Ours nest about fifteen levels.
constexpr int kMaxJsonNesting = 256;

// How deeply the text's lists and objects nest; brackets inside strings do not count. Only a
// bound for well-formed text: the parser has the last word on the rest.
int nesting(std::string_view text) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Steps over the escaped character, so an escaped quote does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The bracket itself counts: [[1],{"a":[2]}] gives 3.
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// Binary mode keeps the bytes as they are on disk. An empty file gives an empty string; nullopt
// means it could not be opened.
std::optional<std::string> readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Width and height from a PNG's header, without decoding it.
bool pngSize(const std::string& file, int& w, int& h) {
    std::ifstream in(file, std::ios::binary);
    // Enough for the 8-byte signature, the first chunk's length and type at 4 bytes each, the
    // width at 16 and the height at 20.
    unsigned char head[24];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (int i = 0; i < 8; ++i)
        if (head[i] != sig[i]) return false;
    // PNG numbers are stored high byte first: 00 00 01 00 is 256. The bytes are widened to
    // unsigned before the shift, since a high byte moved up by 24 need not fit an int.
    auto be32 = [&](int at) {
        return int(std::uint32_t(head[at]) << 24 | std::uint32_t(head[at + 1]) << 16 |
                   std::uint32_t(head[at + 2]) << 8 | std::uint32_t(head[at + 3]));
    };
    w = be32(16);
    h = be32(20);
    // A size with its top bit set comes out negative and is refused here along with zero.
    return w > 0 && h > 0;
}

// Length in seconds of a PCM WAV file; 0 when it cannot tell.
float wavLength(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    char riff[12];
    if (!in.read(riff, 12) || std::string_view(riff, 4) != "RIFF" || std::string_view(riff + 8, 4) != "WAVE")
        return 0.f;
    std::uint32_t byteRate = 0;
    // Looks at no more than 64 chunks, so a file made of countless tiny ones is soon given up.
    for (int guard = 0; guard < 64; ++guard) {
        char id[4];
        std::uint32_t size = 0;
        if (!in.read(id, 4) || !in.read(reinterpret_cast<char*>(&size), 4)) return 0.f;
        if (std::string_view(id, 4) == "fmt ") {
            char fmt[16] = {};
            if (size < 16 || !in.read(fmt, 16)) return 0.f;
            // The byte rate follows the format tag, the channel count (2 bytes each) and the
            // sample rate (4 bytes).
            std::memcpy(&byteRate, fmt + 8, 4);
            // Skips what is left of the chunk and its padding byte, as chunks start at even
            // offsets: a size of 18 leaves 2 bytes.
            in.seekg(size - 16 + (size & 1), std::ios::cur);
        } else if (std::string_view(id, 4) == "data") {
            // 176400 bytes at 88200 bytes a second last 2 seconds. Without an earlier "fmt " chunk
            // the rate is still 0, and so is the answer.
            return byteRate ? float(size) / float(byteRate) : 0.f;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
    return 0.f;
}

// Gives "close" for "ui/close". An extension would be kept; the callers pass keys without one.
std::string stem(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// --- BuildContext -------------------------------------------------------------------------------

Object* BuildContext::find(std::string_view path) const {
    if (path.empty()) return &root_;
    return root_.find(path);
}

void BuildContext::runDeferred() {
    // The size is read again on each pass, so work that a callback defers is run in this call too.
    for (std::size_t i = 0; i < deferred_.size(); ++i) deferred_[i]();
    deferred_.clear();
}

// --- registry and templates ---------------------------------------------------------------------

void ComponentRegistry::add(std::string type, ComponentFactory factory) {
    // A type added this way is never copied: its factory runs for each component built. Adding a
    // name again replaces the earlier entry.
    types_[std::move(type)] = ComponentType{std::move(factory), {}, false, false};
    // Makes instantiate compile its templates again, since their plans were worked out with the
    // old entries.
    ++version_;
}

// Registers a type along with its field names. Copies::FromFirst marks it copyable, which lets
// compileInto keep a finished component as a prototype.
void ComponentRegistry::add(std::string type, ComponentFactory factory, std::span<const char* const> fields,
                            Copies copies) {
    ComponentType t{std::move(factory), {}, true, copies == Copies::FromFirst};
    t.fields.assign(fields.begin(), fields.end());
    types_[std::move(type)] = std::move(t);
    ++version_;
}

// The pointer leads into the registry's own table; null means the type is unknown.
const ComponentType* ComponentRegistry::type(std::string_view type) const {
    auto it = types_.find(std::string(type));
    return it == types_.end() ? nullptr : &it->second;
}

const ComponentFactory* ComponentRegistry::find(std::string_view type) const {
    const ComponentType* t = this->type(type);
    return t ? &t->factory : nullptr;
}

// --- compiled templates -------------------------------------------------------------------------

// What building a template does, step by step: the objects in the order they are made, their
// names, poses and flags, their components and the log lines the JSON gives. Running it does what
// building from the JSON does without walking the JSON: a component of a copyable type is a copy
// of the one made when the steps were worked out; the others are made by their factories from
// their own fields, as before.
struct CompiledTemplate {
    enum class Op : std::uint8_t { Begin, Tag, Layer, Position, Rotation, Scale, Active, Component, Log };
    struct Step {
        Op op;
        int node = 0;   // the object acted on (Begin: the one made)
        int parent = -1; // Begin: the parent's node, -1 for the parent the caller gives
        int index = 0;  // Begin, Tag, Log: into texts; Component: into parts; Layer: the layer
        bool flag = false;
        LogLevel level = LogLevel::Info;
        Vec3 v{0.f};
        Quat q{1.f, 0.f, 0.f, 0.f};
    };
    struct Part {
        // Points into the registry, so a plan may be run only while its registryVersion is the
        // current one.
        const ComponentFactory* factory = nullptr;
        json fields; // for the factory, when there is no prototype to copy
        std::unique_ptr<Component> prototype; // copied instead of calling the factory
        bool enabled = true;
    };
    std::vector<Step> steps;
    std::vector<std::string> texts;
    std::vector<Part> parts;
    // Nodes are numbered from 0 in the order of their Begin steps.
    int nodes = 0;
    std::string source;
    std::uint64_t registryVersion = 0;
};

// Working state of one compilation. The lists are indexed by node number and stand in for objects
// that do not exist yet: an override that falls back on the included template's tag or activation
// reads it here.
struct Resources::Compiling {
    CompiledTemplate& plan;
    std::vector<std::string> tags;  // each node's tag as the build would leave it so far
    std::vector<bool> active;       // and its own activation
    std::vector<std::string> names;
    // Turns a message into a step at the current place, so each run writes it again at the same
    // point of the build.
    void log(LogLevel level, std::string message) {
        CompiledTemplate::Step s{CompiledTemplate::Op::Log};
        s.level = level;
        s.index = int(plan.texts.size());
        plan.texts.push_back(std::move(message));
        plan.steps.push_back(s);
    }
    void logAll(const Log::Capture& capture) {
        for (const auto& [level, line] : capture.lines) log(level, line);
    }
    // The reference points into plan.steps and is good only until the next step is added, so
    // callers fill it in at once.
    CompiledTemplate::Step& step(CompiledTemplate::Op op, int node) {
        CompiledTemplate::Step s{op};
        s.node = node;
        plan.steps.push_back(s);
        return plan.steps.back();
    }
};

std::shared_ptr<const CompiledTemplate> Resources::compile(const Template& templ) {
    auto plan = std::make_shared<CompiledTemplate>();
    plan->source = templ.path();
    plan->registryVersion = registry_.version();
    Compiling out{*plan, {}, {}, {}};
    // If the outermost node cannot be made, the plan holds log steps only, and run writes them and
    // returns null.
    compileNode(out, templ.data(), -1, templ.path(), 0);
    return plan;
}

// The compiled counterpart of build. Returns the node's number, or -1 when its template cannot be
// used; the node is then left out and the reason stays in the plan as a log step.
int Resources::compileNode(Compiling& out, const json& node, int parent, const std::string& source, int depth) {
    using Op = CompiledTemplate::Op;
    // What the object is made from: the included template if there is one, else the node itself.
    // Comparing it with &node later tells the two cases apart.
    const json* base = &node;
    std::string baseSource = source;
    std::shared_ptr<const Template> included; // held while its part of the tree is worked out
    if (auto it = node.find("template"); it != node.end() && it->is_string()) {
        // Depth grows by one with each level of children, those inside included templates too.
        // Plain nodes may go deeper, but a node 32 levels below the root can no longer include a
        // template.
        if (depth >= kMaxTemplateDepth) {
            out.log(LogLevel::Error, cat(source, ": templates nest too deeply at '", it->get<std::string>(), "'"));
            return -1;
        }
        {
            Log::Capture capture; // a missing template says so at every build
            included = loadTemplate(it->get<std::string>());
            out.logAll(capture);
        }
        if (!included) return -1;
        base = &included->data();
        baseSource = included->path();
    }

    // Numbered before its children are compiled, so a parent's Begin step comes before theirs and
    // run finds the parent already made.
    const int at = out.plan.nodes++;
    auto& begin = out.step(Op::Begin, at);
    begin.parent = parent;
    begin.index = int(out.plan.texts.size());
    // The node's own name wins, then the included template's, then "Object".
    out.plan.texts.push_back(fields::text(node, "name", fields::text(*base, "name", "Object")));
    out.names.push_back(out.plan.texts.back());
    out.tags.emplace_back("Untagged");
    out.active.push_back(true);

    // The included template goes in first, so the node's own values override it and its extra
    // components and children come after.
    compileInto(out, at, *base, false, baseSource, depth + 1);
    if (base != &node) {
        if (node.contains("tag")) {
            auto& s = out.step(Op::Tag, at);
            s.index = int(out.plan.texts.size());
            // A value that cannot be used as text falls back on the tag the included template
            // left.
            out.tags[std::size_t(at)] = fields::text(node, "tag", out.tags[std::size_t(at)]);
            out.plan.texts.push_back(out.tags[std::size_t(at)]);
        }
        if (node.contains("position")) out.step(Op::Position, at).v = fields::vec3(node, "position");
        if (node.contains("rotation")) out.step(Op::Rotation, at).q = quatFromEuler(fields::vec3(node, "rotation"));
        if (node.contains("scale")) out.step(Op::Scale, at).v = fields::vec3(node, "scale", Vec3(1.f));
        // Without an "active" of its own the node keeps what the included template set.
        const bool active = fields::value<bool>(node, "active", out.active[std::size_t(at)]);
        compileInto(out, at, node, true, source, depth + 1);
        out.step(Op::Active, at).flag = active;
        out.active[std::size_t(at)] = active;
    }
    return at;
}

// Compiles a node's fields onto object number `at`. With overridesOnly the node is one that
// includes a template: compileNode deals with its tag, pose and activation, and only layer,
// components and children are taken here.
void Resources::compileInto(Compiling& out, int at, const json& node, bool overridesOnly, const std::string& source,
                            int depth) {
    using Op = CompiledTemplate::Op;
    const std::size_t i = std::size_t(at);
    if (!overridesOnly) {
        if (node.contains("tag")) {
            out.tags[i] = fields::text(node, "tag", "Untagged");
            auto& s = out.step(Op::Tag, at);
            s.index = int(out.plan.texts.size());
            out.plan.texts.push_back(out.tags[i]);
        }
    }
    // Read in both passes; the including node's layer is the later step and so wins.
    if (node.contains("layer")) out.step(Op::Layer, at).index = fields::value<int>(node, "layer", 0);
    if (!overridesOnly) {
        if (node.contains("position")) out.step(Op::Position, at).v = fields::vec3(node, "position");
        if (node.contains("rotation")) out.step(Op::Rotation, at).q = quatFromEuler(fields::vec3(node, "rotation"));
        if (node.contains("scale")) out.step(Op::Scale, at).v = fields::vec3(node, "scale", Vec3(1.f));
        if (node.contains("active")) {
            out.active[i] = fields::value<bool>(node, "active", true);
            out.step(Op::Active, at).flag = out.active[i];
        }
    }

    if (auto it = node.find("components"); it != node.end()) {
        if (!it->is_array()) {
            out.log(LogLevel::Error, cat(source, ": 'components' of '", out.names[i], "' is not a list"));
        } else {
            for (const auto& c : *it) {
                const std::string type = c.is_object() ? fields::text(c, "type") : std::string();
                const ComponentType* kind = registry_.type(type);
                // An unknown type costs only this component; the rest of the object is still
                // built.
                if (!kind) {
                    out.log(LogLevel::Error, cat(source, ": unknown component '", type, "' on '", out.names[i], "'"));
                    continue;
                }
                CompiledTemplate::Part part;
                part.factory = &kind->factory;
                part.enabled = fields::value<bool>(c, "enabled", true);
                if (kind->copyable) {
                    // Made once on a stand-in of the object; kept only when nothing about it needs
                    // the real object: no line to log, nothing left for later, a faithful copy.
                    std::unique_ptr<Object> standIn(new Object(engine_, out.names[i]));
                    BuildContext scratch(engine_, *standIn, out.plan.source);
                    // Keeps the trial's lines out of the log. If there were any, no prototype is
                    // kept, and the factory writes them itself at each build.
                    Log::Capture capture;
                    auto made = kind->factory(*standIn, c, scratch);
                    if (made && capture.lines.empty() && scratch.deferredCount() == 0 && made->clone())
                        part.prototype = std::move(made);
                }
                // Its own copy: the template it came from may be an included one, let go of later.
                if (!part.prototype) part.fields = c;
                auto& s = out.step(Op::Component, at);
                s.index = int(out.plan.parts.size());
                out.plan.parts.push_back(std::move(part));
            }
        }
    }
    if (auto it = node.find("children"); it != node.end()) {
        if (!it->is_array()) {
            out.log(LogLevel::Error, cat(source, ": 'children' of '", out.names[i], "' is not a list"));
        } else {
            for (const auto& child : *it) {
                if (!child.is_object()) {
                    out.log(LogLevel::Error, cat(source, ": a child of '", out.names[i], "' is not an object"));
                    continue;
                }
                // The result is not needed: the child's Begin step names its parent, and a child
                // that could not be made has already left its message.
                compileNode(out, child, at, source, depth);
            }
        }
    }
}

// Replays a plan under the given parent and returns the first object made, or null when the plan
// has no Begin step. The steps rely on their order: an object is made before any step that acts on
// it.
Object* Resources::run(const CompiledTemplate& plan, Object* parent) {
    using Op = CompiledTemplate::Op;
    // Node number to object; each entry is filled by that node's Begin step.
    std::vector<Object*> objects(std::size_t(plan.nodes), nullptr);
    std::unique_ptr<BuildContext> ctx;
    Object* root = nullptr;
    for (const auto& s : plan.steps) {
        // A Log step has no object, and a Begin step's object is still to be made.
        Object* o = s.op == Op::Log || s.op == Op::Begin ? nullptr : objects[std::size_t(s.node)];
        switch (s.op) {
        case Op::Begin: {
            Object* p = s.parent < 0 ? parent : objects[std::size_t(s.parent)];
            Object* made = engine_.beginBuild(plan.texts[std::size_t(s.index)], p);
            objects[std::size_t(s.node)] = made;
            // The first Begin is the root. The context needs a real object, so it cannot be made
            // earlier, and no Component step comes before this point.
            if (!root) {
                root = made;
                ctx = std::make_unique<BuildContext>(engine_, *root, plan.source);
            }
            break;
        }
        case Op::Tag: o->tag(plan.texts[std::size_t(s.index)]); break;
        case Op::Layer: o->layer(s.index); break;
        case Op::Position: o->localPosition(s.v); break;
        case Op::Rotation: o->localRotation(s.q); break;
        case Op::Scale: o->localScale(s.v); break;
        // Set directly and not through setActive, which would ask the engine to refresh activation
        // in the middle of the build.
        case Op::Active: o->activeSelf_ = s.flag; break;
        case Op::Log: Log::write(s.level, plan.texts[std::size_t(s.index)]); break;
        case Op::Component: {
            const auto& part = plan.parts[std::size_t(s.index)];
            // A prototype is only read, so one plan can be run many times; other components are
            // made afresh from their stored fields.
            auto component = part.prototype ? part.prototype->clone() : (*part.factory)(*o, part.fields, *ctx);
            if (component) {
                Component* raw = o->addComponent(std::move(component));
                // Written past enabled(), so the engine gets no change notice for a component that
                // is still being built.
                if (!part.enabled) raw->enabled_ = false;
            }
            break;
        }
        }
    }
    if (root) {
        // Deferred work waits until the whole tree exists, so it can look up objects made after
        // the one that asked, and it runs before the build is finished.
        ctx->runDeferred();
        engine_.finishBuild(root);
    }
    return root;
}

Template::Template(std::string path) : path_(std::move(path)), data_(std::make_unique<json>()) {}
Template::~Template() = default;

// --- Resources ----------------------------------------------------------------------------------

Resources::Resources(Engine& engine, std::vector<std::string> roots) : engine_(engine), roots_(std::move(roots)) {}
Resources::~Resources() = default;

// Roots are searched in order, so a later one only supplies files that the earlier ones lack.
void Resources::addRoot(std::string dir) { roots_.push_back(std::move(dir)); }

std::string Resources::normalise(std::string_view path) {
    std::string out(path);
    for (auto& c : out)
        if (c == '\\') c = '/';
    while (out.rfind("./", 0) == 0) out.erase(0, 2);
    while (!out.empty() && out.front() == '/') out.erase(0, 1);
    return out;
}

// Tries every extension in one root before going on to the next. For text("cfg") that is cfg.json,
// cfg.txt and cfg in the first root, then the same in the second. Two dots in a row are refused
// anywhere, even inside a name such as "a..b".
std::optional<std::string> Resources::locate(std::string_view path,
                                             std::initializer_list<std::string_view> extensions) const {
    const std::string rel = normalise(path);
    // Resource paths stay inside the roots: no parent steps.
    if (rel.empty() || rel.find("..") != std::string::npos) return std::nullopt;
    for (const auto& root : roots_) {
        for (auto ext : extensions) {
            fs::path candidate = fs::path(root) / (rel + std::string(ext));
            // With an error code the check does not throw; a path that cannot be examined counts
            // as missing.
            std::error_code ec;
            if (fs::is_regular_file(candidate, ec)) return candidate.string();
        }
    }
    return std::nullopt;
}

// Not cached, so each call reads the file again. A missing file gives nullopt without a log line;
// one that is found but cannot be read is logged.
std::optional<std::string> Resources::text(std::string_view path) {
    auto file = locate(path, {".json", ".txt", ""});
    if (!file) return std::nullopt;
    auto content = readFile(*file);
    if (!content) Log::error(cat("cannot read resource file ", *file));
    return content;
}

// Only successes are cached: a missing or malformed template is looked for again, and reported
// again, at each call.
std::shared_ptr<const Template> Resources::loadTemplate(std::string_view path) {
    const std::string key = normalise(path);
    if (auto it = templates_.find(key); it != templates_.end()) return it->second;
    auto file = locate(key, {".json"});
    if (!file) {
        Log::warning(cat("no such resource: template '", key, "'"));
        return nullptr;
    }
    auto content = readFile(*file);
    if (!content) {
        Log::error(cat("no such resource: cannot read ", *file));
        return nullptr;
    }
    auto templ = parseTemplate(key, *content, *file);
    if (templ) templates_[key] = templ;
    return templ;
}

// The result stays out of the cache, so it does not replace a template loaded from a file under
// the same path.
std::shared_ptr<const Template> Resources::templateFromText(std::string_view path, std::string_view text) {
    const std::string key = normalise(path);
    return parseTemplate(key, text, key);
}

// The key becomes the template's path, while `where` only names the source in messages. Null means
// the reason has been logged.
std::shared_ptr<const Template> Resources::parseTemplate(const std::string& key, std::string_view text,
                                                         const std::string& where) {
    // Measured on the raw text, before there is a deeply nested value to copy.
    if (nesting(text) > kMaxJsonNesting) {
        Log::error(cat("no such resource: template ", where, " nests deeper than ", kMaxJsonNesting, " levels"));
        return nullptr;
    }
    auto templ = std::make_shared<Template>(key);
    try {
        *templ->data_ = json::parse(text);
    } catch (const json::exception& e) {
        Log::error(cat("no such resource: malformed template ", where, ": ", e.what()));
        return nullptr;
    }
    // The build code looks up members by name from the top, so a bare list or number cannot be
    // used.
    if (!templ->data_->is_object()) {
        Log::error(cat("no such resource: template ", where, " is not a JSON object"));
        return nullptr;
    }
    return templ;
}

Object* Resources::instantiate(std::string_view path, Object* parent) {
    auto templ = loadTemplate(path);
    return templ ? instantiate(*templ, parent) : nullptr;
}

Object* Resources::instantiate(const Template& templ, Object* parent) {
    // The plan is kept in the template and shared by all its users. A changed registry makes it
    // stale, as its factory pointers and prototypes come from the old entries.
    if (!templ.compiled_ || templ.compiled_->registryVersion != registry_.version()) templ.compiled_ = compile(templ);
    return run(*templ.compiled_, parent);
}

// For one-off data: no plan is made and nothing is cached except the templates it includes. The
// source name serves messages and the build context.
Object* Resources::instantiateJson(std::string_view text, std::string_view source, Object* parent) {
    if (nesting(text) > kMaxJsonNesting) {
        Log::error(cat("object data in ", source, " nests deeper than ", kMaxJsonNesting, " levels"));
        return nullptr;
    }
    json node;
    try {
        node = json::parse(text);
    } catch (const json::exception& e) {
        Log::error(cat("malformed object data in ", source, ": ", e.what()));
        return nullptr;
    }
    if (!node.is_object()) {
        Log::error(cat("object data in ", source, " is not a JSON object"));
        return nullptr;
    }
    // No context marks this as the outermost node.
    return build(node, parent, nullptr, std::string(source), 0);
}

// Builds a node and everything below it. A null ctx means the outermost node, which makes the
// context and alone runs the deferred work and finishes the build; nodes below share that context.
// Returns null when a template cannot be used.
Object* Resources::build(const json& node, Object* parent, BuildContext* ctx, const std::string& source, int depth) {
    // A node may stand on another template and override its name, pose and activation.
    const json* base = &node;
    // Keeps the included template alive while base points into it, even if the cache lets go of it
    // meanwhile.
    std::shared_ptr<const Template> included;
    std::string baseSource = source;
    if (auto it = node.find("template"); it != node.end() && it->is_string()) {
        if (depth >= kMaxTemplateDepth) {
            Log::error(cat(source, ": templates nest too deeply at '", it->get<std::string>(), "'"));
            return nullptr;
        }
        included = loadTemplate(it->get<std::string>());
        if (!included) return nullptr;
        base = &included->data();
        baseSource = included->path();
    }

    const std::string name = fields::text(node, "name", fields::text(*base, "name", "Object"));
    Object* object = engine_.beginBuild(name, parent);
    std::unique_ptr<BuildContext> own;
    if (!ctx) {
        own = std::make_unique<BuildContext>(engine_, *object, source);
        ctx = own.get();
    }
    // Built in full first, so the overrides below replace its values.
    buildInto(*object, *base, *ctx, baseSource, depth + 1);
    if (base != &node) {
        // Overrides of the including node, then its own extra components and children.
        if (node.contains("tag")) object->tag(fields::text(node, "tag", object->tag()));
        if (node.contains("position")) object->localPosition(fields::vec3(node, "position"));
        if (node.contains("rotation")) object->localEulerAngles(fields::vec3(node, "rotation"));
        if (node.contains("scale")) object->localScale(fields::vec3(node, "scale", Vec3(1.f)));
        // A copy without the keys handled here, so buildInto finds only layer, components and
        // children and does not apply the others twice.
        json extra = node;
        extra.erase("template");
        extra.erase("name");
        extra.erase("tag");
        extra.erase("position");
        extra.erase("rotation");
        extra.erase("scale");
        // Read after the included template was built, so its state is the fallback; stored last,
        // once the extra components and children are in.
        const bool active = fields::value<bool>(node, "active", object->activeSelf());
        extra.erase("active");
        buildInto(*object, extra, *ctx, source, depth + 1);
        object->activeSelf_ = active;
    }
    // Only the outermost call owns a context. Deferred work goes first, while the tree still
    // counts as being built.
    if (own) {
        ctx->runDeferred();
        engine_.finishBuild(object);
    }
    return object;
}

// Applies a node's fields to an object that already exists. A field that is absent leaves the
// object as it is, which is what lets a second pass add to an included template.
void Resources::buildInto(Object& object, const json& node, BuildContext& ctx, const std::string& source, int depth) {
    if (node.contains("tag")) object.tag(fields::text(node, "tag", "Untagged"));
    if (node.contains("layer")) object.layer(fields::value<int>(node, "layer", 0));
    if (node.contains("position")) object.localPosition(fields::vec3(node, "position"));
    if (node.contains("rotation")) object.localEulerAngles(fields::vec3(node, "rotation"));
    if (node.contains("scale")) object.localScale(fields::vec3(node, "scale", Vec3(1.f)));
    if (node.contains("active")) object.activeSelf_ = fields::value<bool>(node, "active", true);

    if (auto it = node.find("components"); it != node.end()) {
        if (!it->is_array()) {
            Log::error(cat(source, ": 'components' of '", object.name(), "' is not a list"));
        } else {
            for (const auto& c : *it) {
                const std::string type = c.is_object() ? fields::text(c, "type") : std::string();
                const ComponentFactory* factory = registry_.find(type);
                if (!factory) {
                    Log::error(cat(source, ": unknown component '", type, "' on '", object.name(), "'"));
                    continue;
                }
                auto component = (*factory)(object, c, ctx);
                // A factory may return null; the component is then skipped without a message from
                // here.
                if (component) {
                    const bool enabled = fields::value<bool>(c, "enabled", true);
                    Component* raw = object.addComponent(std::move(component));
                    if (!enabled) raw->enabled_ = false;
                }
            }
        }
    }
    if (auto it = node.find("children"); it != node.end()) {
        if (!it->is_array()) {
            Log::error(cat(source, ": 'children' of '", object.name(), "' is not a list"));
        } else {
            for (const auto& child : *it) {
                if (!child.is_object()) {
                    Log::error(cat(source, ": a child of '", object.name(), "' is not an object"));
                    continue;
                }
                // Passing the context on gathers the deferred work of the whole tree in one list.
                // The depth was already raised by build.
                build(child, &object, &ctx, source, depth);
            }
        }
    }
}

// Reads only the PNG header for the size and keeps the file path; no pixels are loaded. A missing
// file gives null without a log line, an unreadable one is logged, and neither is cached.
std::shared_ptr<const Texture> Resources::texture(std::string_view path) {
    const std::string key = normalise(path);
    if (auto it = textures_.find(key); it != textures_.end()) return it->second;
    auto file = locate(key, {".png"});
    if (!file) return nullptr;
    auto tex = std::make_shared<Texture>();
    tex->name = stem(key);
    tex->file = *file;
    if (!pngSize(*file, tex->width, tex->height)) {
        Log::error(cat("texture ", *file, " is not a readable PNG"));
        return nullptr;
    }
    textures_[key] = tex;
    return tex;
}

// Makes a sprite the size of its whole texture. It shares ownership of the texture, which
// therefore stays loaded as long as the sprite does.
std::shared_ptr<const Sprite> Resources::sprite(std::string_view path) {
    const std::string key = normalise(path);
    if (auto it = sprites_.find(key); it != sprites_.end()) return it->second;
    auto tex = texture(key);
    if (!tex) return nullptr;
    auto s = std::make_shared<Sprite>();
    s->name = tex->name;
    s->texture = tex;
    s->nativeSize = Vec2(float(tex->width), float(tex->height));
    sprites_[key] = s;
    return s;
}

std::shared_ptr<const AudioClip> Resources::clip(std::string_view path) {
    const std::string key = normalise(path);
    if (auto it = clips_.find(key); it != clips_.end()) return it->second;
    auto file = locate(key, {".wav", ".ogg"});
    if (!file) return nullptr;
    auto c = std::make_shared<AudioClip>();
    c->name = stem(key);
    c->file = *file;
    // Only RIFF/WAVE data is understood, so an Ogg clip gets a length of 0.
    c->length = wavLength(*file);
    clips_[key] = c;
    return c;
}

// Drops the cache entries that nobody outside the cache holds and returns how many went.
std::size_t Resources::unloadUnused() {
    std::size_t dropped = 0;
    auto sweep = [&](auto& map) {
        for (auto it = map.begin(); it != map.end();) {
            // A count of 1 means the map holds the last reference.
            if (it->second.use_count() == 1) {
                // erase gives the next entry, so the iterator is advanced only in the other
                // branch.
                it = map.erase(it);
                ++dropped;
            } else {
                ++it;
            }
        }
    };
    sweep(templates_); // built templates hold the components they copy, and those hold resources
    sweep(sprites_);   // sprites hold textures: drop them first
    // An unused sprite's texture counts 2 at first, the map and the sprite; with the sprite gone
    // it counts 1 and goes in the same call.
    sweep(textures_);
    sweep(clips_);
    return dropped;
}

} // namespace platform
