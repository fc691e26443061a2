// Template factory of the audio source. Template data is typed by hand: odd values are logged
// with the template's name and replaced by the default.
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/audio/audio.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"

namespace platform {
namespace {

using nlohmann::json;

// The keys makeAudioSource reads, registered beside it; a new field needs an entry here and a
// branch there.
constexpr const char* kAudioSourceFields[] = {"clip", "volume", "loop", "mute", "playOnAwake"};

// Returns a source whatever the data holds: a bad field costs only that field, and a template that
// is not an object gives a source with its defaults.
std::unique_ptr<Component> makeAudioSource(Object& object, const json& j, BuildContext& ctx) {
    const std::string where = cat(ctx.source(), ": AudioSource on '", object.name(), "'");
    auto s = std::make_unique<AudioSource>();
    if (!j.is_object()) return s;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const json& v = it.value();
        // Null counts as a field left out, so the default stays and nothing is logged.
        if (key == "type" || key == "enabled" || v.is_null()) continue;
        if (key == "clip") {
            if (!v.is_string()) {
                Log::error(where + ": field 'clip' should be a resource path; no clip");
            } else if (!v.get<std::string>().empty()) {
                auto clip = ctx.engine().resources().clip(v.get<std::string>());
                if (!clip) Log::error(where + ": clip '" + v.get<std::string>() + "' not found; no clip");
                // The new source is still stopped, so this setter and those below only store
                // values and never reach the audio system. A null clip leaves it without one.
                s->clip(std::move(clip));
            }
        } else if (key == "volume") {
            // Checked here because the setter would clamp without a word: -0.5 would become 0,
            // while here it is logged and the volume stays at 1.
            if (v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= 0 && v.get<double>() <= 1)
                s->volume(v.get<float>());
            else
                Log::error(where + ": field 'volume' should be a number in 0..1; using 1");
        } else if (key == "loop" || key == "mute" || key == "playOnAwake") {
            if (!v.is_boolean()) {
                Log::error(where + ": field '" + key + "' should be true or false; using the default");
                continue;
            }
            const bool on = v.get<bool>();
            if (key == "loop") s->loop(on);
            else if (key == "mute") s->mute(on);
            else s->playOnAwake(on);
        } else {
            Log::warning(where + ": unknown field '" + key + "' ignored");
        }
    }
    return s;
}

} // namespace

void registerAudioComponents(ComponentRegistry& registry) {
    registry.add("AudioSource", makeAudioSource, kAudioSourceFields);
}

} // namespace platform
