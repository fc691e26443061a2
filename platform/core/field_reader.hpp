#pragma once
// Reads a template component's fields for the classes whose fields name other elements of the
// same template (screens, dialogs). References are resolved once the whole tree exists, by path
// from the component's own object (or from the template's root with a leading '/'); anything
// missing or of the wrong kind is logged against the template and left empty, so a screen with a
// hole in its layout still runs. Include only from factory sources (it brings in nlohmann-json).
#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/core/template_fields.hpp"

namespace platform {

class FieldReader {
public:
    FieldReader(Object& o, const nlohmann::json& j, BuildContext& ctx, const char* type, std::span<const char* const> bound)
        : fields_(j, o, ctx, type), object_(o), ctx_(ctx), bound_(bound) {}

    template <class T>
    void component(const char* key, T*& slot, const char* kind) {
        bind(key);
        const std::string path = fields_.text(key, "");
        if (path.empty() && !fields_.has(key)) return;
        defer(key, path, [&slot, key, kind, where = fields_.where()](Object& target) {
            slot = target.getComponent<T>();
            if (!slot)
                Log::error(cat(where, ": field '", key, "' names '", target.path(), "', which has no ",
                                                   kind));
        });
    }

    void object(const char* key, Object*& slot) {
        bind(key);
        const std::string path = fields_.text(key, "");
        if (path.empty() && !fields_.has(key)) return;
        defer(key, path, [&slot](Object& target) { slot = &target; });
    }

    template <class T, std::size_t N>
    void components(const char* key, std::array<T*, N>& slots, const char* kind) {
        bind(key);
        const nlohmann::json* list = fields_.list(key);
        if (!list) return;
        for (std::size_t i = 0; i < list->size() && i < N; ++i) {
            if (!(*list)[i].is_string()) continue;
            const std::string path = (*list)[i].get<std::string>();
            T*& slot = slots[i];
            defer(key, path, [&slot, key, kind, where = fields_.where()](Object& target) {
                slot = target.getComponent<T>();
                if (!slot)
                    Log::error(
                        cat(where, ": field '", key, "' names '", target.path(), "', which has no ", kind));
            });
        }
        if (list->size() > N) fields_.refuse(key, "has more entries than the screen uses; the rest are left out", 0);
    }

    // A sprite not drawn yet is simply none: the desktop pictures come later, headless runs never
    // need them.
    void sprite(const char* key, std::shared_ptr<const Sprite>& slot) {
        bind(key);
        const std::string path = fields_.text(key, "");
        if (!path.empty()) slot = ctx_.engine().resources().sprite(path);
    }

    template <std::size_t N>
    void sprites(const char* key, std::array<std::shared_ptr<const Sprite>, N>& slots) {
        bind(key);
        const nlohmann::json* list = fields_.list(key);
        if (!list) return;
        for (std::size_t i = 0; i < list->size() && i < N; ++i)
            if ((*list)[i].is_string()) slots[i] = ctx_.engine().resources().sprite((*list)[i].get<std::string>());
    }

    // A list of template paths (or other plain texts); entries that are not texts are left out.
    std::vector<std::string> texts(const char* key) {
        bind(key);
        std::vector<std::string> out;
        if (const nlohmann::json* list = fields_.list(key))
            for (const auto& e : *list)
                if (e.is_string()) out.push_back(e.get<std::string>());
        return out;
    }

    std::string text(const char* key, std::string fallback) {
        bind(key);
        return fields_.text(key, std::move(fallback));
    }
    void refuse(const char* key, const char* why) const { fields_.refuse(key, why, 0); }

    float number(const char* key, float fallback) {
        bind(key);
        return fields_.number(key, fallback);
    }
    bool boolean(const char* key, bool fallback) {
        bind(key);
        return fields_.boolean(key, fallback);
    }
    Color color(const char* key, Color fallback) {
        bind(key);
        return fields_.color(key, fallback);
    }

    void finish() const { fields_.complainAboutUnknown(bound_); }

private:
    // Every field read must be in the type's list, or the asset check would not know it.
    void bind(const char* key) const {
        for (const char* k : bound_)
            if (std::string_view(k) == key) return;
        Log::error(fields_.where() + ": reads field '" + key + "', which its type does not bind");
    }

    template <class Use>
    void defer(const char* key, const std::string& path, Use use) {
        Object* self = &object_;
        BuildContext* ctx = &ctx_;
        const std::string where = fields_.where();
        ctx_.defer([self, ctx, path, key, where, use] {
            Object* target = nullptr;
            if (path.empty() || path == ".") target = self;
            else if (path[0] == '/') target = ctx->find(path.substr(1));
            else target = self->find(path);
            if (target) use(*target);
            else
                Log::error(cat(where, ": field '", key, "' names '", path, "', which is not there"));
        });
    }

    TemplateFields fields_;
    Object& object_;
    BuildContext& ctx_;
    std::span<const char* const> bound_;
};

template <class T, class Read>
void addReadComponent(ComponentRegistry& registry, const char* type, std::span<const char* const> fields, Read read) {
    registry.add(type, [type, read, fields](Object& o, const nlohmann::json& j, BuildContext& ctx) -> std::unique_ptr<Component> {
        auto c = std::make_unique<T>();
        FieldReader r(o, j, ctx, type, fields);
        read(*c, r);
        r.finish();
        return c;
    }, fields);
}

} // namespace platform
