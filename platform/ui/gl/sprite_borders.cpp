/*
 * Reads a JSON table of 9-slice borders into a map and finds the entry that fits a picture's file
 * path. A bad entry is skipped and reported by its key, so the others stay usable.
 */
#include "platform/ui/gl/sprite_borders.hpp"

#include <nlohmann/json.hpp>

namespace platform::gl {

SpriteBorders parseSpriteBorders(std::string_view text, std::string* error) {
    SpriteBorders out;
    // The false turns parse exceptions off; malformed text comes back as a discarded value
    // instead.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("borders") || !doc["borders"].is_object()) {
        if (error) *error = "no \"borders\" object";
        return out;
    }
    std::string bad;
    for (auto it = doc["borders"].begin(); it != doc["borders"].end(); ++it) {
        const nlohmann::json& v = it.value();
        bool good = v.is_array() && v.size() == 4;
        // Keeping good in the loop condition means that a value which is not an array of four is
        // never indexed.
        for (std::size_t i = 0; good && i < 4; ++i) good = v[i].is_number() && v[i].get<double>() >= 0;
        if (!good) {
            bad += (bad.empty() ? "" : ", ") + it.key();
            continue;
        }
        out[it.key()] = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
    }
    if (error) *error = bad.empty() ? "" : "bad borders: " + bad;
    return out;
}

SpriteBorder borderForFile(const SpriteBorders& borders, std::string_view file) {
    // Without the extension, then the longest tail of whole path parts that names an entry.
    if (const std::size_t dot = file.rfind('.'); dot != std::string_view::npos && file.find('/', dot) == std::string_view::npos)
        file = file.substr(0, dot);
    // For res/UI/panel.png the keys tried are res/UI/panel, UI/panel and panel, in that order.
    for (std::size_t at = 0; at < file.size();) {
        if (auto it = borders.find(std::string(file.substr(at))); it != borders.end()) return it->second;
        const std::size_t slash = file.find('/', at);
        if (slash == std::string_view::npos) break;
        at = slash + 1;
    }
    return {};
}

} // namespace platform::gl
