/*
 * Reads typed values out of one component's JSON for its factory and falls back to the caller's
 * default when a value is absent or has the wrong shape. Lookups by key go through findIn, which
 * treats an absent field and an explicit null alike: the default is used and nothing is logged. A
 * value of the wrong kind goes through wrong and refuse, or a log call of its own, with where()
 * naming the place. The overloads taking a json reference read nested objects with the same
 * checks.
 */
#pragma once
// Checked reading of a component's template fields, for factories. Template data is typed by hand:
// anything odd is logged with the template, the component and the object, and the default is used.
// Include only from factory sources (it brings in nlohmann-json).
#include <cmath>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/log.hpp"
#include "platform/core/math.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"

namespace platform {

// Holds references to the JSON, the object and the context, plus the bare type pointer, and copies
// none of them. It must not outlive any of these, so use it as a local within one factory call.
class TemplateFields {
    using json = nlohmann::json;

public:
    TemplateFields(const json& j, const Object& object, const BuildContext& ctx, const char* type)
        : j_(j), object_(object), ctx_(ctx), type_(type) {}

    // `known`: the fields the component's type binds (the list it is registered with).
    void complainAboutUnknown(std::span<const char* const> known) const {
        // Only an object has keys to check. The readers find no fields in anything else either, so
        // they would return their defaults.
        if (!j_.is_object()) return;
        for (auto it = j_.begin(); it != j_.end(); ++it) {
            const std::string& key = it.key();
            // These two are accepted in any component, so they need not be in the known list.
            if (key == "type" || key == "enabled") continue;
            bool ok = false;
            for (const char* k : known) ok = ok || key == k;
            if (!ok) Log::error(where() + ": unknown field '" + key + "' ignored");
        }
    }

    bool has(const char* key) const { return find(key) != nullptr; }

    bool boolean(const char* key, bool fallback) const {
        const json* v = find(key);
        if (!v) return fallback;
        // No conversion from other kinds: 1 or "true" in the template is logged and the fallback
        // is used.
        if (v->is_boolean()) return v->get<bool>();
        return wrong(key, "true or false", fallback);
    }

    float number(const char* key, float fallback) const { return number(j_, key, fallback); }

    float number(const json& in, const char* key, float fallback) const {
        const json* v = findIn(in, key);
        if (!v) return fallback;
        // Whole numbers pass too, so 2 and 2.0 read the same. The finite check keeps infinities
        // and NaN out of later arithmetic.
        if (v->is_number() && std::isfinite(v->get<double>())) return v->get<float>();
        return wrong(key, "a number", fallback);
    }

    int integer(const json& in, const char* key, int fallback) const {
        const json* v = findIn(in, key);
        if (!v) return fallback;
        if (v->is_number_integer()) return v->get<int>();
        if (v->is_number_float()) {
            const double d = v->get<double>();
            // Accepts a whole number written with a decimal point: 3.0 gives 3, while 2.5 is
            // refused. The limit of 1e9 keeps the conversion within a 32-bit int, since converting
            // an out-of-range double is undefined.
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e9) return int(d);
        }
        return wrong(key, "a whole number", fallback);
    }
    int integer(const char* key, int fallback) const { return integer(j_, key, fallback); }

    std::string text(const char* key, std::string fallback) const {
        const json* v = find(key);
        if (!v) return fallback;
        if (v->is_string()) return v->get<std::string>();
        return wrong(key, "a text", fallback);
    }

    Vec3 vec3(const json& in, const char* key, Vec3 fallback) const {
        const json* v = findIn(in, key);
        if (!v) return fallback;
        if (v->is_array() && v->size() == 3) {
            bool numbers = true;
            // All three elements are checked before any is converted, so a bad one replaces the
            // whole vector with the fallback instead of mixing the two. On a non-number, get would
            // throw; the && stops before it.
            for (const auto& x : *v) numbers = numbers && x.is_number() && std::isfinite(x.get<double>());
            if (numbers) return {(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>()};
        }
        return wrong(key, "three numbers [x, y, z]", fallback);
    }

    Vec3 vec3(const char* key, Vec3 fallback) const { return vec3(j_, key, fallback); }

    // Takes the value itself rather than a field to look up, so it also serves colours that are
    // elements of a list; key is then only the label in the log line. An empty result means the
    // problem has already been logged.
    std::optional<Color> colorValue(const json& v, const std::string& key) const {
        if (v.is_string()) {
            // Text that does not parse as a colour drops out of the if chain to the shared error
            // below.
            if (auto c = parseHtmlColor(v.get<std::string>())) return c;
        } else if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
            bool numbers = true;
            for (const auto& x : v) numbers = numbers && x.is_number() && std::isfinite(x.get<double>());
            // Three numbers mean an opaque colour: [1, 0, 0] gets alpha 1. The components are not
            // clamped here.
            if (numbers)
                return Color{v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.f};
        }
        Log::error(where() + ": colour '" + key + "' is not \"#RRGGBB\", a colour name or [r, g, b(, a)]; using the default");
        return std::nullopt;
    }

    Color color(const json& in, const char* key, Color fallback) const {
        const json* v = findIn(in, key);
        if (!v) return fallback;
        return colorValue(*v, key).value_or(fallback);
    }
    Color color(const char* key, Color fallback) const { return color(j_, key, fallback); }

    // The pointer points into the template's JSON, so it is valid only while that document lives
    // unchanged. Null covers both an absent field and a wrong kind, and only the second is logged.
    const json* object(const char* key) const {
        const json* v = find(key);
        if (!v) return nullptr;
        if (v->is_object()) return v;
        Log::error(where() + ": field '" + key + "' should be an object; ignored");
        return nullptr;
    }

    const json* list(const char* key) const {
        const json* v = find(key);
        if (!v) return nullptr;
        // Only the outer kind is checked; the caller must check each element, and an empty list is
        // returned as a list, not as null.
        if (v->is_array()) return v;
        Log::error(where() + ": field '" + key + "' should be a list; ignored");
        return nullptr;
    }

    // Logs and hands the fallback back, so a factory can end its own checks, such as a range test,
    // with a single return statement.
    template <class T>
    T refuse(const char* key, const char* why, T fallback) const {
        Log::error(where() + ": field '" + key + "' " + why + "; using the default");
        return fallback;
    }

    std::string where() const {
        return cat(ctx_.source(), ": ", type_, " on '", object_.name(), "'");
    }
    const BuildContext& ctx() const { return ctx_; }
    const json& raw() const { return j_; }

private:
    const json* find(const char* key) const { return findIn(j_, key); }
    static const json* findIn(const json& in, const char* key) {
        // Needed because find on a JSON value that is not an object simply returns end, and nested
        // values passed in by callers may be of any kind.
        if (!in.is_object()) return nullptr;
        auto it = in.find(key);
        if (it == in.end() || it->is_null()) return nullptr;
        return &*it;
    }
    template <class T>
    T wrong(const char* key, const char* expected, T fallback) const {
        // The joined string is a temporary that lives until the end of this full expression, which
        // covers the whole refuse call; refuse must not keep the pointer.
        return refuse(key, (std::string("should be ") + expected).c_str(), fallback);
    }

    const json& j_;
    const Object& object_;
    const BuildContext& ctx_;
    const char* type_;
};

} // namespace platform
