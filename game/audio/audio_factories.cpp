// Template factory of the audio manager: every clip field is a resource path. A clip that cannot
// be found is logged with the template's name and left empty, so that sound is simply not heard.
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "game/audio/m_audio_manager.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"

namespace {

using nlohmann::json;

// Gives null for every value that yields no clip, but only some of them are logged. JSON null and
// an empty string are accepted ways to leave a sound out, so they pass silently, while a value of
// another type or a path that finds nothing is an error naming the template and the field.
ClipPtr loadClip(const json& v, const std::string& where, const std::string& key, platform::BuildContext& ctx) {
    if (v.is_null()) return nullptr;
    if (!v.is_string()) {
        platform::Log::error(where + ": field '" + key + "' should be a clip path; no clip");
        return nullptr;
    }
    const std::string path = v.get<std::string>();
    if (path.empty()) return nullptr;
    auto clip = ctx.engine().resources().clip(path);
    if (!clip) platform::Log::error(where + ": clip '" + path + "' for '" + key + "' not found; no clip");
    return clip;
}

// Walks the keys of the scene data once. Whatever is absent keeps the default of the new
// component, and data that is not an object gives back the untouched component.
std::unique_ptr<platform::Component> makeAudioManager(platform::Object& object, const json& j,
                                                      platform::BuildContext& ctx) {
    const std::string where = platform::cat(ctx.source(), ": M_AudioManager on '", object.name(), "'");
    auto m = std::make_unique<M_AudioManager>();
    if (!j.is_object()) return m;
    std::pair<const char*, std::vector<ClipPtr> M_AudioManager::*> lists[] = {
        {"playBgms", &M_AudioManager::playBgms},
        {"cutFruits", &M_AudioManager::cutFruits},
    };
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const json& v = it.value();
        // These two keys are no fields of the manager; without the skip they would end in the
        // unknown-field warning.
        if (key == "type" || key == "enabled") continue;
        if (key == "volume") {
            if (v.is_number() && v.get<double>() >= 0 && v.get<double>() <= 1)
                m->volume = v.get<float>();
            else
                platform::Log::error(where + ": field 'volume' should be a number in 0..1; using 1");
            continue;
        }
        bool known = false;
        for (const auto& [name, field] : M_AudioManager::clipFields())
            if (key == name) {
                (*m).*field = loadClip(v, where, key, ctx);
                known = true;
            }
        for (auto& [name, field] : lists)
            if (key == name) {
                // Set before the type check, so a list field with a wrong value gets its one error
                // and no unknown-field warning as well.
                known = true;
                if (!v.is_array()) {
                    platform::Log::error(where + ": field '" + key + "' should be a list of clip paths; none");
                    continue;
                }
                // Entries without a clip are left out rather than stored as null, so a random pick
                // from the list never lands on a silent slot. Three entries with one empty path
                // give a list of two.
                for (const auto& item : v)
                    if (auto clip = loadClip(item, where, key, ctx)) ((*m).*field).push_back(std::move(clip));
            }
        if (!known) platform::Log::warning(where + ": unknown field '" + key + "' ignored");
    }
    return m;
}

} // namespace

// Takes the single-clip names from the same table the factory reads, so the registered list and
// the accepted keys stay in step.
void registerGameAudioComponents(platform::ComponentRegistry& registry) {
    std::vector<const char*> fields = {"volume", "playBgms", "cutFruits"};
    for (const auto& [name, field] : M_AudioManager::clipFields()) fields.push_back(name);
    registry.add("M_AudioManager", makeAudioManager, fields);
}
