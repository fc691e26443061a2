/*
 * Looks up one key in a JSON object and converts its value, handing back the caller's fallback
 * when the key is absent or the value has the wrong shape. Nothing is logged here, so the result
 * alone does not tell a bad value from a missing one.
 */
#pragma once
// Reading component fields from template JSON. Only factories include this (nlohmann is heavy).
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/math.hpp"

namespace platform::fields {

inline Vec3 vec3(const nlohmann::json& j, const char* key, Vec3 fallback = Vec3(0.f)) {
    auto it = j.find(key);
    // Entries past the third are ignored: [1, 2, 3, 4] reads as (1, 2, 3).
    if (it == j.end() || !it->is_array() || it->size() < 3) return fallback;
    const auto& a = *it;
    if (!a[0].is_number() || !a[1].is_number() || !a[2].is_number()) return fallback;
    return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()};
}

inline Vec2 vec2(const nlohmann::json& j, const char* key, Vec2 fallback = Vec2(0.f)) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_array() || it->size() < 2) return fallback;
    const auto& a = *it;
    if (!a[0].is_number() || !a[1].is_number()) return fallback;
    return {a[0].get<float>(), a[1].get<float>()};
}

// "#RRGGBB[AA]", a colour name, or [r, g, b(, a)] in 0..1.
inline Color color(const nlohmann::json& j, const char* key, Color fallback = Color::white()) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (it->is_string()) return parseHtmlColor(it->get<std::string>()).value_or(fallback);
    if (it->is_array() && it->size() >= 3) {
        const auto& a = *it;
        // One entry that is not a number rejects the whole colour, so [1, 0, 0, "x"] gives the
        // fallback, not opaque red.
        for (const auto& v : a)
            if (!v.is_number()) return fallback;
        return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>(), a.size() > 3 ? a[3].get<float>() : 1.f};
    }
    return fallback;
}

template <class T>
T value(const nlohmann::json& j, const char* key, T fallback) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return fallback;
    try {
        // Numbers convert among themselves (2.7 read as int gives 2); a mismatch such as text for
        // a number throws and ends in the fallback.
        return it->get<T>();
    } catch (const nlohmann::json::exception&) {
        return fallback;
    }
}

// A number is not turned into text: 5 yields the fallback, not "5".
inline std::string text(const nlohmann::json& j, const char* key, std::string fallback = {}) {
    return value<std::string>(j, key, std::move(fallback));
}

} // namespace platform::fields
