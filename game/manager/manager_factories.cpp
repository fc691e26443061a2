/*
 * Registers two component types together with the builders that turn a JSON block into a
 * component. Plain values and path lists are copied at once, while the manager's camera effects
 * are references to other objects and wait for a deferred step. Each field list serves both the
 * unknown-key check and the registry.
 */
#include <nlohmann/json.hpp>

#include "game/manager/m_chunk.hpp"
#include "game/manager/m_scene_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/json_fields.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/core/template_fields.hpp"

namespace {

// A key that makeManager starts to read must be added here as well, or the check would report it
// as unknown.
constexpr const char* kManagerFields[] = {"floatingHeight", "chunks",     "trees",    "bamboo",
                                          "chunkLength",    "chunkNum",   "debug",    "Debug_CurrentLevel",
                                          "Debug_Coin",     "DefaultCameraFx", "MoneyCameraFx"};
constexpr const char* kChunkFields[] = {"decals"};

std::vector<std::string> texts(const nlohmann::json& j, const char* key) {
    std::vector<std::string> out;
    auto it = j.find(key);
    // A missing key or a value that is not an array gives an empty list, and entries that are not
    // strings are dropped, so the result can be shorter than the JSON list.
    if (it == j.end() || !it->is_array()) return out;
    for (const auto& v : *it)
        if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

// Scene references are paths: first inside the template being built, then from a scene root.
platform::Object* resolve(platform::BuildContext& ctx, const std::string& path) {
    if (auto* o = ctx.find(path)) return o;
    if (auto* o = ctx.engine().find(path)) return o;
    platform::Log::warning(platform::cat(ctx.source(), ": no object at '", path, "'"));
    return nullptr;
}

std::unique_ptr<platform::Component> makeManager(platform::Object& o, const nlohmann::json& j,
                                                 platform::BuildContext& ctx) {
    namespace f = platform::fields;
    platform::TemplateFields(j, o, ctx, "M_SceneManager").complainAboutUnknown(kManagerFields);
    auto m = std::make_unique<M_SceneManager>();
    // Passing the member's current value as the fallback keeps the class default when the key is
    // absent.
    m->floatingHeight = f::value<float>(j, "floatingHeight", m->floatingHeight);
    m->chunks = texts(j, "chunks");
    m->trees = texts(j, "trees");
    m->bamboo = texts(j, "bamboo");
    m->chunkLength = f::value<float>(j, "chunkLength", m->chunkLength);
    m->chunkNum = f::value<int>(j, "chunkNum", m->chunkNum);
    m->debug = f::value<bool>(j, "debug", false);
    m->Debug_CurrentLevel = f::value<int>(j, "Debug_CurrentLevel", 0);
    m->Debug_Coin = f::value<int>(j, "Debug_Coin", 0);
    auto* raw = m.get();
    auto fxPaths = texts(j, "DefaultCameraFx");
    auto moneyFx = f::text(j, "MoneyCameraFx");
    // The unique_ptr is returned before this runs, so the lambda holds a raw pointer and its own
    // copies of the paths. The context is captured by reference and has to outlive the deferred
    // call.
    ctx.defer([raw, fxPaths, moneyFx, &ctx] {
        for (const auto& p : fxPaths)
            if (auto* o = resolve(ctx, p)) raw->DefaultCameraFx.emplace_back(o);
        if (!moneyFx.empty()) raw->MoneyCameraFx = resolve(ctx, moneyFx);
    });
    return m;
}

} // namespace

void registerGameManagerComponents(platform::ComponentRegistry& registry) {
    registry.add("M_SceneManager", makeManager, kManagerFields);
    registry.add("M_Chunk", [](platform::Object& o, const nlohmann::json& j, platform::BuildContext& ctx) {
        platform::TemplateFields(j, o, ctx, "M_Chunk").complainAboutUnknown(kChunkFields);
        auto c = std::make_unique<M_Chunk>();
        c->decals = texts(j, "decals");
        // The lambda's return type is deduced, so the conversion to the base pointer is spelled
        // out.
        return std::unique_ptr<platform::Component>(std::move(c));
    }, kChunkFields);
}
