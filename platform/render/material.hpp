#pragma once
// How a surface looks: a shader name, a main texture, the main colour and any other named colours
// the shader reads ("_TintColor" for particles). Materials are shared, mutable records: every
// renderer pointing at one sees a change at once, which is why renderers hand out their own copy
// when the game asks to change "its" material (see MaterialSlot).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/math.hpp"
#include "platform/core/resources.hpp"

namespace platform {

class Material {
public:
    // Queue numbers as the usual engines count them: opaque geometry first, blended surfaces later.
    static constexpr int geometryQueue = 2000;
    static constexpr int transparentQueue = 3000;
    // The colour the main colour is stored under, so setColor("_Color", c) and color(c) agree.
    static constexpr std::string_view mainColorName = "_Color";

    Material() = default;
    explicit Material(std::string shader) : shader_(std::move(shader)) {}

    const std::string& name() const { return name_; }
    void name(std::string n) { name_ = std::move(n); ++version_; }
    const std::string& shader() const { return shader_; }
    void shader(std::string s) { shader_ = std::move(s); ++version_; }

    const std::shared_ptr<const Texture>& mainTexture() const { return mainTexture_; }
    void mainTexture(std::shared_ptr<const Texture> t) { mainTexture_ = std::move(t); ++version_; }
    Vec2 mainTextureScale() const { return textureScale_; }
    void mainTextureScale(Vec2 s) { textureScale_ = s; ++version_; }
    Vec2 mainTextureOffset() const { return textureOffset_; }
    void mainTextureOffset(Vec2 o) { textureOffset_ = o; ++version_; }

    Color color() const { return color_; }
    void color(const Color& c) { color_ = c; ++version_; }

    // Named colours of the shader. "_Color" is the main colour.
    void setColor(std::string_view name, const Color& c);
    // `fallback` when the material has no colour of that name (shaders read black then).
    Color getColor(std::string_view name, Color fallback = Color::clear()) const;
    bool hasColor(std::string_view name) const;
    // The named colours other than the main one, for the drawing back end.
    const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }

    int renderQueue() const { return renderQueue_; }
    void renderQueue(int q) { renderQueue_ = q; ++version_; }
    bool transparent() const { return renderQueue_ >= (geometryQueue + transparentQueue) / 2; }
    void transparent(bool on) { renderQueue(on ? transparentQueue : geometryQueue); }

    // Bumped by every change, so a back end can tell whether to send the material's values again.
    std::uint64_t version() const { return version_; }

    // A copy that changes independently of this one.
    std::shared_ptr<Material> copy() const { return std::make_shared<Material>(*this); }

private:
    std::string name_;
    std::string shader_ = "Standard";
    std::shared_ptr<const Texture> mainTexture_;
    Vec2 textureScale_{1.f};
    Vec2 textureOffset_{0.f};
    Color color_ = Color::white();
    std::map<std::string, Color, std::less<>> colors_;
    int renderQueue_ = geometryQueue;
    std::uint64_t version_ = 0;
};

// The material a renderer (or particle system) draws with, and the usual "copy on first edit"
// rule: sharedMaterial() is whatever was assigned, possibly used by many renderers; material()
// gives this holder its own copy the first time it is asked, so editing it never leaks into the
// other users. Copies of the holder (fragments of a model) point at the same material again and
// make their own copy only when they are edited in turn.
class MaterialSlot {
public:
    MaterialSlot() = default;
    explicit MaterialSlot(std::shared_ptr<Material> shared) : material_(std::move(shared)) {}
    MaterialSlot(const MaterialSlot& other) : material_(other.material_), owned_(false) {}
    MaterialSlot& operator=(const MaterialSlot& other) {
        material_ = other.material_;
        owned_ = false;
        return *this;
    }

    // This holder's own material, copied from the shared one on first use (a fresh default one
    // when there is none).
    Material& instance();
    // Uses `m` as this holder's own material, without copying it.
    void own(std::shared_ptr<Material> m);
    const std::shared_ptr<Material>& shared() const { return material_; }
    // Points at `m`, shared with whoever else uses it.
    void share(std::shared_ptr<Material> m);
    // True once instance() or own() gave this holder a material of its own.
    bool owned() const { return owned_; }

private:
    std::shared_ptr<Material> material_;
    bool owned_ = false;
};

} // namespace platform
