#pragma once
// Cameras and lights as data for the drawing back end, plus the view test the game relies on
// (is this box in front of any camera?).
//
// The world is the game data's: x right, y up, z forward, left-handed. A camera looks along its
// object's forward axis with +x to the right of the picture; viewMatrix() keeps that handedness
// (view z grows away from the camera) and projectionMatrix() maps it to clip space with depth
// −1 (near) .. 1 (far), as OpenGL expects.
#include <array>

#include "platform/core/component.hpp"
#include "platform/core/math.hpp"

namespace platform {

class Engine;
class RenderWorld;

// Six planes (left, right, bottom, top, near, far), normals pointing inwards, normalised.
struct Frustum {
    std::array<Vec4, 6> planes{};

    static Frustum fromMatrix(const Mat4& viewProjection);
    bool contains(const Vec3& point) const;
    // True when the box may be inside: a box wholly outside one plane is out. Boxes near the
    // corners of the view can pass while outside, as with any plane test; never the reverse.
    bool intersects(const Bounds& worldBox) const;
};

struct Fog {
    bool enabled = false;
    Color color{0.5f, 0.5f, 0.5f, 1.f};
    float start = 0.f;  // distance where fog begins (linear fog)
    float end = 300.f;  // distance where it is total
};

class Camera final : public Component {
public:
    Camera() = default;

    // The first enabled camera tagged "MainCamera", else the first enabled camera; null if none.
    static Camera* main(Engine& engine);

    // Vertical field of view in degrees, kept inside 1..179.
    float fieldOfView() const { return fieldOfView_; }
    void fieldOfView(float degrees);
    float nearClip() const { return near_; }
    void nearClip(float d);
    float farClip() const { return far_; }
    void farClip(float d);
    // Width over height: the screen's (RenderWorld::screenSize) unless set; 0 or less goes back to it.
    float aspect() const;
    void aspect(float widthOverHeight) { aspect_ = widthOverHeight > 0 ? widthOverHeight : 0.f; }
    Color clearColor() const { return clearColor_; }
    void clearColor(const Color& c) { clearColor_ = c; }
    const Fog& fog() const { return fog_; }
    void fog(const Fog& f) { fog_ = f; }
    // Cameras with a larger depth draw later (on top).
    float depth() const { return depth_; }
    void depth(float d) { depth_ = d; }

    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;
    Frustum frustum() const;
    // Whether a world-space box is inside this camera's view now.
    bool sees(const Bounds& worldBox) const;
    bool sees(const Vec3& worldPoint) const;
    // (0, 0) bottom-left to (1, 1) top-right of the picture; z is the distance along the view.
    Vec3 worldToViewportPoint(const Vec3& world) const;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class RenderWorld;
    float fieldOfView_ = 60.f;
    float near_ = 0.3f;
    float far_ = 1000.f;
    float aspect_ = 0.f;
    Color clearColor_{0.19f, 0.30f, 0.47f, 1.f};
    Fog fog_;
    float depth_ = 0.f;
};

// A directional light: colour and intensity, shining along its object's forward axis.
class Light final : public Component {
public:
    Light() = default;

    Color color() const { return color_; }
    void color(const Color& c) { color_ = c; }
    float intensity() const { return intensity_; }
    void intensity(float i) { intensity_ = i < 0 ? 0 : i; }
    // The direction the light travels, in world space.
    Vec3 direction() const;

    std::unique_ptr<Component> clone() const override;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    Color color_ = Color::white();
    float intensity_ = 1.f;
};

} // namespace platform
