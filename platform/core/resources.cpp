#include "platform/core/resources.hpp"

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
    unsigned char head[24];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (int i = 0; i < 8; ++i)
        if (head[i] != sig[i]) return false;
    auto be32 = [&](int at) {
        return int(std::uint32_t(head[at]) << 24 | std::uint32_t(head[at + 1]) << 16 |
                   std::uint32_t(head[at + 2]) << 8 | std::uint32_t(head[at + 3]));
    };
    w = be32(16);
    h = be32(20);
    return w > 0 && h > 0;
}

// Length in seconds of a PCM WAV file; 0 when it cannot tell.
float wavLength(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    char riff[12];
    if (!in.read(riff, 12) || std::string_view(riff, 4) != "RIFF" || std::string_view(riff + 8, 4) != "WAVE")
        return 0.f;
    std::uint32_t byteRate = 0;
    for (int guard = 0; guard < 64; ++guard) {
        char id[4];
        std::uint32_t size = 0;
        if (!in.read(id, 4) || !in.read(reinterpret_cast<char*>(&size), 4)) return 0.f;
        if (std::string_view(id, 4) == "fmt ") {
            char fmt[16] = {};
            if (size < 16 || !in.read(fmt, 16)) return 0.f;
            std::memcpy(&byteRate, fmt + 8, 4);
            in.seekg(size - 16 + (size & 1), std::ios::cur);
        } else if (std::string_view(id, 4) == "data") {
            return byteRate ? float(size) / float(byteRate) : 0.f;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
    return 0.f;
}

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
    for (std::size_t i = 0; i < deferred_.size(); ++i) deferred_[i]();
    deferred_.clear();
}

// --- registry and templates ---------------------------------------------------------------------

void ComponentRegistry::add(std::string type, ComponentFactory factory) {
    factories_[std::move(type)] = std::move(factory);
}

const ComponentFactory* ComponentRegistry::find(std::string_view type) const {
    auto it = factories_.find(std::string(type));
    return it == factories_.end() ? nullptr : &it->second;
}

Template::Template(std::string path) : path_(std::move(path)), data_(std::make_unique<json>()) {}
Template::~Template() = default;

// --- Resources ----------------------------------------------------------------------------------

Resources::Resources(Engine& engine, std::vector<std::string> roots) : engine_(engine), roots_(std::move(roots)) {}
Resources::~Resources() = default;

void Resources::addRoot(std::string dir) { roots_.push_back(std::move(dir)); }

std::string Resources::normalise(std::string_view path) {
    std::string out(path);
    for (auto& c : out)
        if (c == '\\') c = '/';
    while (out.rfind("./", 0) == 0) out.erase(0, 2);
    while (!out.empty() && out.front() == '/') out.erase(0, 1);
    return out;
}

std::optional<std::string> Resources::locate(std::string_view path,
                                             std::initializer_list<std::string_view> extensions) const {
    const std::string rel = normalise(path);
    // Resource paths stay inside the roots: no parent steps.
    if (rel.empty() || rel.find("..") != std::string::npos) return std::nullopt;
    for (const auto& root : roots_) {
        for (auto ext : extensions) {
            fs::path candidate = fs::path(root) / (rel + std::string(ext));
            std::error_code ec;
            if (fs::is_regular_file(candidate, ec)) return candidate.string();
        }
    }
    return std::nullopt;
}

std::optional<std::string> Resources::text(std::string_view path) {
    auto file = locate(path, {".json", ".txt", ""});
    if (!file) return std::nullopt;
    auto content = readFile(*file);
    if (!content) Log::error(cat("cannot read resource file ", *file));
    return content;
}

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
    auto templ = std::make_shared<Template>(key);
    try {
        *templ->data_ = json::parse(*content);
    } catch (const json::exception& e) {
        Log::error(cat("no such resource: malformed template ", *file, ": ", e.what()));
        return nullptr;
    }
    if (!templ->data_->is_object()) {
        Log::error(cat("no such resource: template ", *file, " is not a JSON object"));
        return nullptr;
    }
    templates_[key] = templ;
    return templ;
}

Object* Resources::instantiate(std::string_view path, Object* parent) {
    auto templ = loadTemplate(path);
    return templ ? instantiate(*templ, parent) : nullptr;
}

Object* Resources::instantiate(const Template& templ, Object* parent) {
    return build(templ.data(), parent, nullptr, templ.path(), 0);
}

Object* Resources::instantiateJson(std::string_view text, std::string_view source, Object* parent) {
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
    return build(node, parent, nullptr, std::string(source), 0);
}

Object* Resources::build(const json& node, Object* parent, BuildContext* ctx, const std::string& source, int depth) {
    // A node may stand on another template and override its name, pose and activation.
    const json* base = &node;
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
    buildInto(*object, *base, *ctx, baseSource, depth + 1);
    if (base != &node) {
        // Overrides of the including node, then its own extra components and children.
        if (node.contains("tag")) object->tag(fields::text(node, "tag", object->tag()));
        if (node.contains("position")) object->localPosition(fields::vec3(node, "position"));
        if (node.contains("rotation")) object->localEulerAngles(fields::vec3(node, "rotation"));
        if (node.contains("scale")) object->localScale(fields::vec3(node, "scale", Vec3(1.f)));
        json extra = node;
        extra.erase("template");
        extra.erase("name");
        extra.erase("tag");
        extra.erase("position");
        extra.erase("rotation");
        extra.erase("scale");
        const bool active = fields::value<bool>(node, "active", object->activeSelf());
        extra.erase("active");
        buildInto(*object, extra, *ctx, source, depth + 1);
        object->activeSelf_ = active;
    }
    if (own) {
        ctx->runDeferred();
        engine_.finishBuild(object);
    }
    return object;
}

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
                build(child, &object, &ctx, source, depth);
            }
        }
    }
}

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
    c->length = wavLength(*file);
    clips_[key] = c;
    return c;
}

std::size_t Resources::unloadUnused() {
    std::size_t dropped = 0;
    auto sweep = [&](auto& map) {
        for (auto it = map.begin(); it != map.end();) {
            if (it->second.use_count() == 1) {
                it = map.erase(it);
                ++dropped;
            } else {
                ++it;
            }
        }
    };
    sweep(sprites_); // sprites hold textures: drop them first
    sweep(textures_);
    sweep(clips_);
    sweep(templates_);
    return dropped;
}

} // namespace platform
