// Template factories of the render components. Template data is typed by hand: anything odd is
// logged with the template's name and replaced by the default, never trusted.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/resources.hpp"
#include "platform/core/template_fields.hpp"
#include "platform/render/render.hpp"

namespace platform {
namespace {

using nlohmann::json;

using Fields = TemplateFields;

using Copies = ComponentRegistry::Copies;

// The fields of a material, read by every renderer that has one; they are part of each
// renderer's own list below.
#define ORCHARD_MATERIAL_FIELDS "material", "shader", "texture", "color", "tint", "colors", "transparent", "renderQueue"
// The presence test in readMaterial walks this list, and the renderer lists below expand the same
// macro. A new material field therefore goes into the macro once, but readMaterial must also read
// it and put what it sets into the cache key.
constexpr const char* materialKeys[] = {ORCHARD_MATERIAL_FIELDS};
constexpr const char* kMeshRendererFields[] = {"mesh", "bounds", "castShadows", "receiveShadows",
    ORCHARD_MATERIAL_FIELDS};
// Each list serves twice, in its factory's check for unknown fields and in the registration at the
// end of the file, so a field the factory reads has to be named here too.
constexpr const char* kParticleSystemFields[] = {
    "duration",     "looping",      "startLifetime",   "startSpeed",  "startSize",   "startColor",     "emissionRate",
    "maxParticles", "gravityModifier", "shapeRadius", "playOnAwake", "simulationSpace", "bursts", ORCHARD_MATERIAL_FIELDS};
#undef ORCHARD_MATERIAL_FIELDS
constexpr const char* kTextureMapperFields[] = {"scale"};
// Top-level names only: the keys inside "fog" are not listed, just as "time" and "count" are not
// for the bursts.
constexpr const char* kCameraFields[] = {"fieldOfView", "near", "far", "aspect", "clearColor", "depth", "fog"};
constexpr const char* kLightFields[] = {"color", "intensity"};

// The material the fields describe, shared with every renderer described the same way; null
// when the fields say nothing about a material.
std::shared_ptr<Material> readMaterial(const Fields& f, Engine& engine, const char* defaultShader) {
    // Presence counts, not the value: a field written out with its default still yields a
    // material.
    bool any = false;
    for (const char* k : materialKeys) any = any || f.has(k);
    if (!any) return nullptr;

    // Built in full before the cache is asked, because the key is made from the finished material.
    // If an equal one is already alive, this one is dropped on return.
    auto m = std::make_shared<Material>(defaultShader);
    m->name(f.text("material", ""));
    m->shader(f.text("shader", defaultShader));
    if (f.has("texture")) {
        const std::string path = f.text("texture", "");
        if (!path.empty()) {
            auto tex = engine.resources().texture(path);
            // A missing texture is not fatal: the null goes into the material, and the key's
            // texture part stays empty as if no texture had been named.
            if (!tex) Log::error(f.where() + ": texture '" + path + "' not found; drawn without one");
            m->mainTexture(std::move(tex));
        }
    }
    m->color(f.color("color", Color::white()));
    if (f.has("tint")) m->setColor("_TintColor", f.color("tint", Color::white()));
    // Read after "tint", so a "_TintColor" given here is applied last. An entry whose colour
    // cannot be read is skipped and the others still count.
    if (const json* colors = f.object("colors")) {
        for (auto it = colors->begin(); it != colors->end(); ++it)
            if (auto c = f.colorValue(it.value(), it.key())) m->setColor(it.key(), *c);
    }
    // An explicit queue wins: when both fields are present, "transparent" is not even read.
    if (f.has("renderQueue")) m->renderQueue(f.integer("renderQueue", Material::geometryQueue));
    else if (f.has("transparent")) m->transparent(f.boolean("transparent", false));

    // The description, as the cache key: equal fields give the same material. Colours go in as
    // their bits: every obstacle built makes one, and formatting floats through a stream cost more
    // than the rest of the renderer.
    std::string key;
    key.reserve(128);
    // Writes the float's 32 bits in hex, so 1.0 becomes 3f800000 and 0.5 becomes 3f000000. That is
    // at most 8 digits, which fits the buffer; to_chars adds no terminator, hence the append by
    // range.
    auto putBits = [&](float v) {
        char buf[16];
        const auto end = std::to_chars(buf, buf + sizeof buf, std::bit_cast<std::uint32_t>(v), 16).ptr;
        key.append(buf, end);
    };
    auto put = [&](const Color& c) {
        for (float v : {c.r, c.g, c.b, c.a}) {
            putBits(v);
            key += ',';
        }
        key += ';';
    };
    // Taken from the material rather than the JSON, so leaving a field out and writing its default
    // give the same key. Whatever is missing from the key cannot tell two materials apart:
    // renderers differing only in that would end up sharing one.
    key += m->name();
    key += '|';
    key += m->shader();
    key += '|';
    if (m->mainTexture()) key += m->mainTexture()->file;
    key += '|';
    put(m->color());
    for (const auto& [name, c] : m->colors()) {
        key += name;
        key += '=';
        put(c);
    }
    key += '|';
    key += std::to_string(m->renderQueue());
    // RenderWorld returns the living material stored under this key, or calls the lambda at once
    // and remembers its result weakly. The renderers keep the material alive; once the last owner
    // lets go, the next request stores a new one.
    return engine.system<RenderWorld>().sharedMaterial(key, [&] { return m; });
}

std::unique_ptr<Component> makeMeshRenderer(Object& object, const json& j, BuildContext& ctx) {
    Fields f(j, object, ctx, "MeshRenderer");
    f.complainAboutUnknown(kMeshRendererFields);
    auto r = std::make_unique<MeshRenderer>();
    // No "mesh" field quietly means a cube; only an empty name is reported.
    std::string mesh = f.text("mesh", "cube");
    if (mesh.empty()) {
        Log::error(f.where() + ": empty mesh name; drawn as a cube");
        mesh = "cube";
    }
    if (const json* b = f.object("bounds")) {
        // Either part may be left out: {"size": [2, 2, 2]} alone gives a box of that size centred
        // on the origin.
        Bounds bounds{f.vec3(*b, "center", Vec3(0.f)), f.vec3(*b, "size", Vec3(1.f))};
        r->mesh(mesh, bounds);
    } else {
        r->mesh(mesh);
    }
    r->castShadows(f.boolean("castShadows", true));
    r->receiveShadows(f.boolean("receiveShadows", true));
    // Null when the template has no material field at all.
    r->sharedMaterial(readMaterial(f, ctx.engine(), "Standard"));
    return r;
}

std::unique_ptr<Component> makeTextureMapper(Object& object, const json& j, BuildContext& ctx) {
    Fields f(j, object, ctx, "TextureMapper");
    f.complainAboutUnknown(kTextureMapperFields);
    auto t = std::make_unique<TextureMapper>();
    const float scale = f.number("scale", 1.f);
    // A refused scale never reaches the setter, so the component keeps its initial value. NaN
    // fails the comparison and lands in the error branch too.
    if (scale > 0.f) t->scale(scale);
    else Log::error(f.where() + ": scale must be above 0; using 1");
    return t;
}

std::unique_ptr<Component> makeParticleSystem(Object& object, const json& j, BuildContext& ctx) {
    Fields f(j, object, ctx, "ParticleSystem");
    f.complainAboutUnknown(kParticleSystemFields);
    auto p = std::make_unique<ParticleSystem>();
    // The fallbacks passed in are read from the fresh component, so the defaults live in
    // ParticleSystem alone and a change there reaches the templates.
    auto nonNegative = [&](const char* key, float fallback) {
        const float v = f.number(key, fallback);
        if (v >= 0.f) return v;
        Log::error(f.where() + ": field '" + key + "' cannot be negative; using the default");
        return fallback;
    };
    // Zero passes this check, but the setter raises it to minDuration, 0.05 s.
    p->duration(nonNegative("duration", p->duration()));
    p->looping(f.boolean("looping", p->looping()));
    p->startLifetime(nonNegative("startLifetime", p->startLifetime()));
    p->startSpeed(f.number("startSpeed", p->startSpeed()));
    p->startSize(nonNegative("startSize", p->startSize()));
    p->startColor(f.color("startColor", p->startColor()));
    p->emissionRate(nonNegative("emissionRate", p->emissionRate()));
    const int maxParticles = f.integer("maxParticles", p->maxParticles());
    // Only negatives are caught here, leaving the initial 1000; the setter itself caps large
    // values at 100000. Zero is accepted and means that nothing is emitted.
    if (maxParticles >= 0) p->maxParticles(maxParticles);
    else Log::error(f.where() + ": field 'maxParticles' cannot be negative; using the default");
    p->gravityModifier(f.number("gravityModifier", p->gravityModifier()));
    p->shapeRadius(nonNegative("shapeRadius", p->shapeRadius()));
    p->playOnAwake(f.boolean("playOnAwake", p->playOnAwake()));
    const std::string space = f.text("simulationSpace", "local");
    // "local" needs no call because a new system already starts in local space.
    if (space == "world") p->simulationSpace(SimulationSpace::World);
    else if (space != "local") Log::error(f.where() + ": simulationSpace '" + space + "' is not \"local\" or \"world\"; using local");
    if (const json* list = f.list("bursts")) {
        std::vector<ParticleBurst> bursts;
        for (const auto& b : *list) {
            if (!b.is_object()) {
                Log::error(f.where() + ": a burst is not {\"time\", \"count\"}; skipped");
                continue;
            }
            ParticleBurst burst{f.number(b, "time", 0.f), f.integer(b, "count", 0)};
            // A missing "count" reads as 0 and is refused here, while a missing "time" means the
            // start of the cycle. One bad burst does not cost the others.
            if (burst.time < 0.f || burst.count <= 0) {
                Log::error(f.where() + ": a burst needs a time of 0 or more and a count above 0; skipped");
                continue;
            }
            bursts.push_back(burst);
        }
        p->bursts(std::move(bursts));
    }
    p->sharedMaterial(readMaterial(f, ctx.engine(), "Particles/Additive"));
    return p;
}

std::unique_ptr<Component> makeCamera(Object& object, const json& j, BuildContext& ctx) {
    Fields f(j, object, ctx, "Camera");
    f.complainAboutUnknown(kCameraFields);
    auto c = std::make_unique<Camera>();
    const float fov = f.number("fieldOfView", 60.f);
    if (fov >= 1.f && fov <= 179.f) c->fieldOfView(fov);
    else Log::error(f.where() + ": fieldOfView must lie in 1..179 degrees; using 60");
    // The two planes are judged and set as a pair: near 10 with far 5 drops both, so a valid value
    // is never combined with a default it does not fit.
    const float nearClip = f.number("near", c->nearClip());
    const float farClip = f.number("far", c->farClip());
    if (nearClip > 0.f && farClip > nearClip) {
        c->nearClip(nearClip);
        c->farClip(farClip);
    } else {
        Log::error(f.where() + ": needs 0 < near < far; using the defaults");
    }
    if (f.has("aspect")) {
        // The fallback of 0 fails the test below, so an aspect that falls back is refused instead
        // of being set.
        const float aspect = f.number("aspect", 0.f);
        if (aspect > 0.f) c->aspect(aspect);
        else Log::error(f.where() + ": aspect must be above 0; following the screen");
    }
    c->clearColor(f.color("clearColor", c->clearColor()));
    c->depth(f.number("depth", 0.f));
    if (const json* fog = f.object("fog")) {
        Fog settings;
        auto it = fog->find("enabled");
        // Writing a "fog" block is enough to turn fog on; "enabled" is needed only to switch it
        // off. A value that is not a boolean, such as "yes", counts as off.
        settings.enabled = it == fog->end() || (it->is_boolean() && it->get<bool>());
        if (it != fog->end() && !it->is_boolean()) Log::error(f.where() + ": fog 'enabled' should be true or false; fog off");
        settings.color = f.color(*fog, "color", settings.color);
        settings.start = f.number(*fog, "start", settings.start);
        settings.end = f.number(*fog, "end", settings.end);
        // Phrased as a negation so that NaN is refused along with an empty or reversed range. The
        // settings are still handed to the camera, only disabled.
        if (!(settings.end > settings.start)) {
            Log::error(f.where() + ": fog 'end' must lie beyond 'start'; fog off");
            settings.enabled = false;
        }
        c->fog(settings);
    }
    return c;
}

std::unique_ptr<Component> makeLight(Object& object, const json& j, BuildContext& ctx) {
    Fields f(j, object, ctx, "Light");
    f.complainAboutUnknown(kLightFields);
    auto l = std::make_unique<Light>();
    l->color(f.color("color", Color::white()));
    const float intensity = f.number("intensity", 1.f);
    // Zero is a valid intensity; only negative values and NaN are refused.
    if (intensity >= 0.f) l->intensity(intensity);
    else Log::error(f.where() + ": intensity cannot be negative; using 1");
    return l;
}

} // namespace

// Ties each template type name to its factory and field list. Camera is the one type registered
// without Copies::FromFirst and takes the default of add.
void registerRenderComponents(ComponentRegistry& registry) {
    registry.add("MeshRenderer", makeMeshRenderer, kMeshRendererFields, Copies::FromFirst);
    registry.add("TextureMapper", makeTextureMapper, kTextureMapperFields, Copies::FromFirst);
    registry.add("ParticleSystem", makeParticleSystem, kParticleSystemFields, Copies::FromFirst);
    registry.add("Camera", makeCamera, kCameraFields);
    registry.add("Light", makeLight, kLightFields, Copies::FromFirst);
}

} // namespace platform
