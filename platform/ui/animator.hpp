#pragma once
// State machines for UI animation, from data: each layer has named states of known length that
// loop or go on to a next state when done, and trigger transitions between states. Dialogs use it
// as "Idle" → (trigger "show") → opening state → back to idle, and (trigger "hide") → a closing
// state whose length the code waits for. Only the state timing is modelled; what a state shows is
// the renderer's business.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/component.hpp"
#include "platform/ui/signal.hpp"

namespace platform {

struct AnimatorState {
    std::string name;
    float length = 1.f;   // seconds at speed 1
    bool loop = false;    // starts again when done (a looping state never moves on by itself)
    std::string next;     // the state that follows when done; empty: stays on its last frame
    float speed = 1.f;
};

struct AnimatorTransition {
    std::string from;     // a state name, or empty for "from any state"
    std::string trigger;
    std::string to;
};

struct AnimatorLayer {
    std::string name = "Base Layer";
    std::string defaultState; // the first state when empty
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
};

struct AnimatorController {
    std::vector<AnimatorLayer> layers;

    // {"layers": [{"name", "default", "states": [{"name", "length", "loop", "next", "speed"}],
    //              "transitions": [{"from", "trigger", "to"}]}]}
    // A single layer may also be given at the top level ("states", "transitions", "default").
    // Bad entries are logged against `source` and left out.
    static std::shared_ptr<const AnimatorController> fromJson(const nlohmann::json& j, std::string_view source);
    static std::shared_ptr<const AnimatorController> parse(std::string_view text, std::string_view source);
};

class Animator : public Component {
public:
    const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }
    // Starts every layer in its default state.
    void controller(std::shared_ptr<const AnimatorController> c);

    float speed() const { return speed_; }
    void speed(float s) { speed_ = s < 0 ? 0 : s; }

    // A trigger stays set until a transition uses it or it is reset; triggers set while the
    // object is inactive are dropped when it is activated (it starts over in the default state).
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    bool isTriggerSet(std::string_view name) const;

    // Jumps to a state at once (normalizedTime 0..1 into it). False when the layer has no such state.
    bool play(std::string_view stateName, int layer = 0, float normalizedTime = 0.f);

    int layerCount() const;
    // "" when the layer does not exist.
    const std::string& currentStateName(int layer = 0) const;
    bool isName(std::string_view name, int layer = 0) const { return currentStateName(layer) == name; }
    float currentStateLength(int layer = 0) const;
    // Seconds into the current state and the share of its length (past 1 for a finished state).
    float stateTime(int layer = 0) const;
    float normalizedTime(int layer = 0) const;
    // The length of a state by name (0 when missing): what a closing dialog waits for.
    float stateLength(std::string_view stateName, int layer = 0) const;

    // Advances by `dt` seconds now (the frame does this in late update).
    void advance(float dt);

    // (layer, new state name) whenever a layer enters a state.
    Signal<int, const std::string&>& onStateEntered() { return onStateEntered_; }

protected:
    void onEnable() override;
    void lateUpdate() override;

private:
    struct LayerRun {
        int state = -1;
        float time = 0.f;
    };
    void enter(int layer, int state, float time);
    int findState(int layer, std::string_view name) const;
    void resetToDefaults();

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<LayerRun> run_;
    std::unordered_set<std::string> triggers_;
    float speed_ = 1.f;
    Signal<int, const std::string&> onStateEntered_;
};

} // namespace platform
