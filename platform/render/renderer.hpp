#pragma once
// Components that put something on screen. They are data: the drawing back end reads them from
// the RenderWorld's lists each frame. A renderer is in those lists while it is active and enabled.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/lifetime.hpp"
#include "platform/core/math.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"

namespace platform {

class RenderWorld;

// An axis-aligned box around `local` after `toWorld` (a box that holds the transformed box).
Bounds transformBounds(const Bounds& local, const Mat4& toWorld);

class Renderer : public Component {
public:
    // --- material -----------------------------------------------------------------------------
    // This renderer's own material: copied from the shared one the first time it is asked for, so
    // a change here (a decal, a tint) does not spread to every object built from the same data.
    Material& material() { return material_.instance(); }
    // Makes `m` this renderer's own material as it is, without copying.
    void material(std::shared_ptr<Material> m) { material_.own(std::move(m)); }
    // The material as assigned, possibly shared with other renderers; may be null.
    const std::shared_ptr<Material>& sharedMaterial() const { return material_.shared(); }
    void sharedMaterial(std::shared_ptr<Material> m) { material_.share(std::move(m)); }
    // What the back end draws with (the own copy when there is one); null draws the default look.
    const Material* drawMaterial() const { return material_.shared().get(); }

    // --- drawing flags ------------------------------------------------------------------------
    bool castShadows() const { return castShadows_; }
    void castShadows(bool on) { castShadows_ = on; }
    bool receiveShadows() const { return receiveShadows_; }
    void receiveShadows(bool on) { receiveShadows_ = on; }

    // --- visibility ---------------------------------------------------------------------------
    // Whether any enabled camera's view held this renderer when visibility was last worked out
    // (the end of the last frame). False while the renderer is disabled or its object inactive.
    // Most renderers are never asked, so a renderer is only worked out each frame once something
    // has asked (or listens); the first answer is worked out on the spot against the cameras of
    // the last frame.
    bool isVisible() const;
    // `fn(visible)` runs at the end of the frame in which visibility changed, until `owner` dies
    // or is removed with removeVisibilityListener.
    void addVisibilityListener(const Lifetime& owner, std::function<void(bool)> fn);
    void removeVisibilityListener(const Lifetime& owner);

    // The world-space box of localBounds(); a point at the object's position when it has none.
    // Remembered until the object or one of its near parents moves, so the per-frame visibility
    // pass only pays for what changed.
    Bounds worldBounds() const;

protected:
    Renderer() = default;
    Renderer(const Renderer& other);
    void onEnable() override;
    void onDisable() override;

private:
    friend class RenderWorld;
    void notifyVisibility(bool visible);
    // From now on visibility is worked out every frame.
    void watch();

    struct Listener {
        const Lifetime* owner;
        std::shared_ptr<bool> alive;
        std::function<void(bool)> fn;
    };

    // Object has no dirty flag, so "unchanged" means every local transform up the chain still
    // matches its remembered copy (and nothing was put above it). Deeper chains are rare and
    // are simply recomputed.
    struct BoundsCache {
        struct Link {
            const Object* object = nullptr;
            Vec3 position{0.f};
            Quat rotation{1.f, 0.f, 0.f, 0.f};
            Vec3 scale{1.f};
        };
        static constexpr int kDepth = 4;
        Link chain[kDepth];
        int length = 0; // 0: not worked out yet, or too deep to be worth checking
        Bounds local;
        Bounds world;
    };
    bool boundsUnchanged(const Bounds& local) const;

    MaterialSlot material_;
    mutable BoundsCache boundsCache_;
    bool castShadows_ = true;
    bool receiveShadows_ = true;
    bool visible_ = false;
    bool heard_ = false; // what the listeners were last told: off-and-on within a frame says nothing
    bool watched_ = false; // asked about or listened to at some point: kept up to date every frame
    int worldSlot_ = -1; // index in the RenderWorld's list while registered
    int watchSlot_ = -1; // index in the RenderWorld's list of watched renderers while registered
    std::uint64_t joinedAt_ = 0; // the world's visibility pass count when it was registered
    std::vector<Listener> listeners_;
};

class MeshRenderer final : public Renderer {
public:
    MeshRenderer() = default;
    // A primitive by name, or a model by resource path (with a unit box until bounds are given).
    explicit MeshRenderer(std::string mesh) { this->mesh(std::move(mesh)); }
    MeshRenderer(std::string mesh, const Bounds& bounds) { this->mesh(std::move(mesh), bounds); }

    const Mesh& mesh() const { return mesh_; }
    // A primitive takes its own bounds; any other name keeps the bounds it had (a unit box at first).
    void mesh(std::string name);
    void mesh(std::string name, const Bounds& bounds);
    void mesh(const Mesh& m) { mesh_ = m; }

    std::optional<Bounds> localBounds() const override { return mesh_.bounds; }
    // The same mesh and material, for fragments of a broken model.
    std::unique_ptr<Component> clone() const override;

private:
    MeshRenderer(const MeshRenderer&) = default;

    Mesh mesh_;
};

// Maps the object's texture by world position instead of the mesh's own coordinates, so the
// pieces of a broken model keep showing the part of the texture that was there.
class TextureMapper final : public Component {
public:
    TextureMapper() = default;
    explicit TextureMapper(float scale) { this->scale(scale); }

    // World units per texture repeat are 1 / scale.
    float scale() const { return scale_; }
    void scale(float s);

    std::unique_ptr<Component> clone() const override { return std::make_unique<TextureMapper>(scale_); }

private:
    float scale_ = 1.f;
};

} // namespace platform
