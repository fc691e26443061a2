#pragma once
// The player's touch area: an invisible image on the UI canvas that follows one finger. The
// finger's horizontal drag moves the player object sideways (held inside the road); the frame
// moves it forward at the manager's speed while a run is on. It also tilts and spins the model,
// runs the player's particle effects and switches rampage.
#include <optional>
#include <string>
#include <vector>

#include "game/player/touch_control.hpp"
#include "platform/core/tweens.hpp"
#include "platform/ui/pointer_events.hpp"
#include "platform/ui/signal.hpp"

namespace platform {
class ComponentRegistry;
class Image;
class ParticleSystem;
} // namespace platform

class M_Player_Controller : public TouchControlBase,
                            public platform::IPointerDownHandler,
                            public platform::IPointerUpHandler,
                            public platform::IBeginDragHandler,
                            public platform::IDragHandler,
                            public platform::IPointerEnterHandler,
                            public platform::IPointerExitHandler {
public:
    M_Player_Controller();
    ~M_Player_Controller() override;

    static M_Player_Controller* ins;

    // --- fields -------------------------------------------------------------------------------
    bool rampage = false;
    platform::Tween RampageTwr;
    TouchAxis axisX{"Horizontal", 1.f, "Horizontal"};
    TouchAxis axisY{"Vertical", 1.f, "Vertical"};
    bool isDPI = false;
    platform::Image* cachedImage = nullptr;
    bool cachedVisible = true;
    platform::Vec2 tmpAxis{0.f};
    platform::Vec2 OldTmpAxis{0.f};
    platform::Weak<platform::Object> previousDargObject;
    bool isOut = false;
    bool isOnTouch = false;
    platform::Vec3 oldPos{0.f};
    // Path from a scene root to the player object, used when no one binds it in code.
    std::string playerPath = "Player";

    platform::Signal<> onMoveStart, onMove, onMoveSpeed, onMoveEnd, onTouchStart, onTouchUp;
    platform::Signal<> OnDownUp, OnDownDown, OnDownLeft, OnDownRight;
    platform::Signal<> OnPressUp, OnPressDown, OnPressLeft, OnPressRight;

    // --- the player object --------------------------------------------------------------------
    // The object the horizontal axis drives; binding takes its position as the start position.
    void setPlayer(platform::Object* player);
    platform::Object* player() const { return axisX.directTransform(); }

    // --- operations the run calls -------------------------------------------------------------
    bool Rampage() const { return rampage; }
    void Rampage(bool on);
    platform::Object* Entity() const;
    void ResetPos();
    void showTrailingFx(bool show);
    void showDieFx(bool show);
    void showWinnerFx(bool show);
    void showCollideFx(bool show);
    // Plays the lightning effect and stops it again 3 s of game time later.
    void showLightningFx(bool show);
    platform::Object* getTrailingFx() const;
    std::vector<platform::ParticleSystem*> getDieFx() const;
    void showEntity(bool show);
    static void showParticleSystem(bool show, const std::vector<platform::ParticleSystem*>& systems);

    // --- steering without a finger (the autoplay bot) -----------------------------------------
    // Each PLAY frame with no finger down, a drag towards `x` is made up and fed to the same
    // sideways rule a finger goes through, at most steerMaxPixelsPerFrame per frame.
    void SetSteerTarget(float x) { steerTarget_ = x; }
    void ClearSteerTarget() { steerTarget_.reset(); }
    std::optional<float> SteerTarget() const { return steerTarget_; }
    // Adds a drag of `pixels` to this frame, as the tracked finger would.
    void FeedDrag(platform::Vec2 pixels);
    float steerMaxPixelsPerFrame = 40.f;

    // --- pointer handlers ---------------------------------------------------------------------
    void onPointerDown(platform::PointerEventData& e) override;
    void onPointerUp(platform::PointerEventData& e) override;
    void onBeginDrag(platform::PointerEventData& e) override;
    void onDrag(platform::PointerEventData& e) override;
    void onPointerEnter(platform::PointerEventData& e) override;
    void onPointerExit(platform::PointerEventData& e) override;

protected:
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    void UpdateTouchPad() override;
    void SetVisible() override;
    void SetActivated() override;

private:
    std::vector<platform::ParticleSystem*> systemsUnder(const char* name) const;
    void pointerUpHandling(platform::PointerEventData* e);
    void notifications(TouchAxis& axis, float oldValue, bool horizontal);
    void bindPlayerByPath();

    std::optional<float> steerTarget_;
    platform::Tween tiltTween_;
    platform::Tween fovTween_;
    std::uint64_t lightningTimer_ = 0;
    bool axisInitialised_ = false;
};

// "M_Player_Controller": isDPI, visible, activated, isSwipeIn, isSwipeOut, enableKeySimulation,
// allowSimulationStandalone, visibleOnStandalone, axisSpeed, player (path from a scene root).
void registerPlayerComponents(platform::ComponentRegistry& registry);
