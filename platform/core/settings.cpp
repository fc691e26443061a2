/*
 * Keeps settings as text and parses them each time they are asked for. The loaders merge a JSON
 * object into one map: a key that comes again is overwritten and the others stay, so a later load
 * layers over an earlier one. Typed reads go through find, which asks the process environment
 * before the map. A missing value gives the caller's fallback quietly; one that does not parse
 * gives it with a warning.
 */
#include "platform/core/settings.hpp"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/log.hpp"

namespace platform {

bool Settings::loadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::warning(cat("settings file ", path, " cannot be read; using the built-in defaults"));
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return loadText(text.str(), path);
}

bool Settings::loadText(std::string_view text, std::string_view source) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        Log::error(cat("settings ", source, " are malformed (", e.what(), "); using the built-in defaults"));
        return false;
    }
    // Valid JSON can also be a bare list or number, which has no keys to store. Nothing has been
    // written to values_ yet, so the earlier values stay.
    if (!doc.is_object()) {
        Log::error(cat("settings ", source, " are not a JSON object; using the built-in defaults"));
        return false;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const auto& v = it.value();
        // Values are stored in the form the readers parse: true becomes "true", which flag
        // accepts, and 5 becomes "5". A number written as 5.0 is kept as "5.0", which integer
        // turns down.
        if (v.is_string()) values_[it.key()] = v.get<std::string>();
        else if (v.is_boolean()) values_[it.key()] = v.get<bool>() ? "true" : "false";
        else if (v.is_number()) values_[it.key()] = v.dump();
        else Log::warning(cat("settings ", source, ": '", it.key(), "' is not text, a number or a flag; ignored"));
    }
    return true;
}

std::string Settings::environmentName(std::string_view key) {
    std::string name = "ORCHARD_";
    // Different keys can share a variable: "ad-unit" and "ad.unit" both give ORCHARD_AD_UNIT. The
    // casts are needed because isalnum and toupper are undefined for negative char values.
    for (char c : key) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? char(std::toupper(static_cast<unsigned char>(c))) : '_');
    return name;
}

std::optional<std::string> Settings::find(std::string_view key) const {
    // A variable that is set but empty still counts as found: text then returns "" rather than its
    // fallback, and integer and flag warn and fall back.
    if (const char* env = std::getenv(environmentName(key).c_str())) return std::string(env);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string Settings::text(std::string_view key, std::string fallback) const {
    return find(key).value_or(std::move(fallback));
}

long long Settings::integer(std::string_view key, long long fallback) const {
    auto v = find(key);
    if (!v) return fallback;
    long long out = 0;
    auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), out);
    // from_chars stops at the first character it cannot use, so "12ab" parses as 12 with end left
    // at the 'a'; comparing end with the end of the text rejects it. A number too large for long
    // long is reported through ec.
    if (ec != std::errc() || end != v->data() + v->size()) {
        Log::warning(cat("setting '", key, "' is not a whole number; using ", fallback));
        return fallback;
    }
    return out;
}

bool Settings::flag(std::string_view key, bool fallback) const {
    auto v = find(key);
    if (!v) return fallback;
    std::string lower;
    for (char c : *v) lower.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    if (lower == "true" || lower == "1" || lower == "yes" || lower == "on") return true;
    if (lower == "false" || lower == "0" || lower == "no" || lower == "off") return false;
    Log::warning(cat("setting '", key, "' is not a flag; using ", fallback ? "true" : "false"));
    return fallback;
}

bool Settings::isSecretKey(std::string_view key) {
    std::string lower;
    for (char c : key) lower.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    for (const char* word : {"key", "secret", "password", "iv", "token"}) {
        // Whole words between underscores, so "device_id_salt" is not "id" and "vivid" is not "iv".
        std::string_view w(word);
        // One hit inside a longer word does not settle it, so the search goes on one character
        // later: in "keyboard_key" the match at 0 fails on the 'b' after it, and the one at 9
        // passes.
        for (std::size_t at = lower.find(w); at != std::string::npos; at = lower.find(w, at + 1)) {
            const bool startOk = at == 0 || lower[at - 1] == '_';
            const bool endOk = at + w.size() == lower.size() || lower[at + w.size()] == '_';
            if (startOk && endOk) return true;
        }
    }
    return false;
}

std::string Settings::describe(std::string_view key) const {
    auto v = find(key);
    if (!v) return cat(key, " (not set)");
    // The length is still shown, so an empty or cut-off value can be noticed: a four-character one
    // prints as "<4 characters, hidden>".
    if (isSecretKey(key)) return cat(key, "=<", v->size(), " characters, hidden>");
    return cat(key, "=", *v);
}

} // namespace platform
