/*
 * Turns JSON into layered state machines and plays them by time. Parsing logs bad entries and
 * drops or repairs them, checking references against the state names of the same layer. The
 * resulting controller is shared read-only data; an Animator keeps its own progress in run_,
 * indexed like the controller's layers, and one set of triggers that its layers share. Installing
 * a controller or enabling the component rebuilds run_ and enters the default states. After that,
 * late update applies triggers, adds time and hands finished states over, and a state is entered
 * through enter(), which tells the listeners.
 */
#include "platform/ui/animator.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/engine.hpp"
#include "platform/core/json_fields.hpp"
#include "platform/core/log.hpp"

namespace platform {

// --- controller data ------------------------------------------------------------------------------

namespace {

bool isAnyState(const std::string& from) { return from.empty() || from == "Any" || from == "AnyState"; }

// Reads states first, then checks the default, next and transition names against them, so a state
// may name one that comes later in the list. An absent "states" list gives a layer without states,
// and transitions in it are then left out.
AnimatorLayer parseLayer(const nlohmann::json& j, std::string_view source, int index) {
    AnimatorLayer layer;
    layer.name = fields::text(j, "name", index == 0 ? "Base Layer" : cat("Layer ", index));
    layer.defaultState = fields::text(j, "default");
    if (auto it = j.find("states"); it != j.end()) {
        if (!it->is_array()) {
            Log::error(cat(source, ": animator layer '", layer.name, "': 'states' is not a list"));
        } else {
            for (const auto& s : *it) {
                AnimatorState st;
                st.name = s.is_object() ? fields::text(s, "name") : std::string();
                if (st.name.empty()) {
                    Log::error(cat(source, ": animator layer '", layer.name, "': a state without a name is left out"));
                    continue;
                }
                st.length = fields::value<float>(s, "length", 1.f);
                // A bad length becomes 0, which makes the state finished as soon as it is entered.
                // A bad speed below becomes 1 without a log line, while a speed of 0 is accepted
                // and holds the state where it is.
                if (!std::isfinite(st.length) || st.length < 0.f) {
                    Log::error(cat(source, ": animator state '", st.name, "': bad length, using 0"));
                    st.length = 0.f;
                }
                st.loop = fields::value<bool>(s, "loop", false);
                st.next = fields::text(s, "next");
                st.speed = fields::value<float>(s, "speed", 1.f);
                if (!std::isfinite(st.speed) || st.speed < 0.f) st.speed = 1.f;
                layer.states.push_back(std::move(st));
            }
        }
    }
    auto known = [&](const std::string& name) {
        for (auto& st : layer.states)
            if (st.name == name) return true;
        return false;
    };
    for (auto& st : layer.states)
        if (!st.next.empty() && !known(st.next)) {
            Log::error(cat(source, ": animator state '", st.name, "' goes on to unknown state '", st.next, "'"));
            // Clearing the name makes the state stay on its end. advance() uses the result of
            // findState() for a next state unchecked, so an unknown name must not get past here.
            st.next.clear();
        }
    if (!layer.defaultState.empty() && !known(layer.defaultState)) {
        Log::error(cat(source, ": animator layer '", layer.name, "': unknown default state '", layer.defaultState, "'"));
        // With the name cleared, resetToDefaults() falls back to the first state in the list.
        layer.defaultState.clear();
    }
    if (auto it = j.find("transitions"); it != j.end()) {
        if (!it->is_array()) {
            Log::error(cat(source, ": animator layer '", layer.name, "': 'transitions' is not a list"));
        } else {
            for (const auto& t : *it) {
                if (!t.is_object()) continue;
                AnimatorTransition tr{fields::text(t, "from"), fields::text(t, "trigger"), fields::text(t, "to")};
                // Nameless states were dropped above, so an empty `to` is unknown and fails here.
                // An empty `from` passes, since it stands for any state; a state that is itself
                // called "Any" cannot be singled out as a source.
                if (tr.trigger.empty() || !known(tr.to) || (!isAnyState(tr.from) && !known(tr.from))) {
                    Log::error(cat(source, ": animator layer '", layer.name, "': transition '", tr.from, "' -(",
                                   tr.trigger, ")-> '", tr.to, "' names no trigger or an unknown state; left out"));
                    continue;
                }
                layer.transitions.push_back(std::move(tr));
            }
        }
    }
    return layer;
}

} // namespace

// Returns a controller even for unusable input, then without layers, so callers need no null
// check.
std::shared_ptr<const AnimatorController> AnimatorController::fromJson(const nlohmann::json& j, std::string_view source) {
    auto c = std::make_shared<AnimatorController>();
    if (!j.is_object()) {
        Log::error(cat(source, ": animator controller is not an object"));
        return c;
    }
    if (auto it = j.find("layers"); it != j.end()) {
        if (!it->is_array()) {
            Log::error(cat(source, ": animator 'layers' is not a list"));
            return c;
        }
        int index = 0;
        for (const auto& l : *it) {
            if (!l.is_object()) {
                Log::error(cat(source, ": animator layer ", index, " is not an object"));
                ++index;
                continue;
            }
            // The index counts left-out entries too. If entry 0 is not an object, an unnamed entry
            // 1 is still called "Layer 1" but ends up as layers[0], the number the Animator's
            // methods take.
            c->layers.push_back(parseLayer(l, source, index++));
        }
    } else if (j.contains("states")) {
        // The short form with one layer is read only when there is no "layers" key.
        c->layers.push_back(parseLayer(j, source, 0));
    }
    return c;
}

std::shared_ptr<const AnimatorController> AnimatorController::parse(std::string_view text, std::string_view source) {
    // The last argument turns exceptions off: a syntax error gives a discarded value, tested
    // below, instead of a throw.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        Log::error(cat(source, ": animator controller is not valid JSON"));
        return std::make_shared<AnimatorController>();
    }
    return fromJson(j, source);
}

// --- the component --------------------------------------------------------------------------------

void Animator::controller(std::shared_ptr<const AnimatorController> c) {
    controller_ = std::move(c);
    triggers_.clear();
    resetToDefaults();
}

// Sizes run_ to the new controller's layers, which the other methods rely on when they index both.
// A layer without states keeps state -1 and is skipped by advance().
void Animator::resetToDefaults() {
    run_.clear();
    if (!controller_) return;
    run_.resize(controller_->layers.size());
    for (int l = 0; l < int(run_.size()); ++l) {
        const AnimatorLayer& layer = controller_->layers[l];
        int state = layer.defaultState.empty() ? (layer.states.empty() ? -1 : 0) : findState(l, layer.defaultState);
        if (state >= 0) enter(l, state, 0.f);
    }
}

void Animator::onEnable() {
    // Like a dialog opened again: it starts over from its default state.
    triggers_.clear();
    // Listeners hear the default state entered again on each activation, not just the first.
    resetToDefaults();
}

void Animator::lateUpdate() { advance(engine().deltaTime()); }

// Returns -1 for a missing controller, layer or name. With duplicate names the first state wins.
int Animator::findState(int layer, std::string_view name) const {
    if (!controller_ || layer < 0 || layer >= int(controller_->layers.size())) return -1;
    const auto& states = controller_->layers[layer].states;
    for (int i = 0; i < int(states.size()); ++i)
        if (states[i].name == name) return i;
    return -1;
}

// Both indices must be valid; nothing is checked here. State and time are stored before the signal
// goes out, so a listener that asks for the current state already sees the new one.
void Animator::enter(int layer, int state, float time) {
    run_[layer].state = state;
    run_[layer].time = time;
    onStateEntered_.invoke(layer, controller_->layers[layer].states[state].name);
}

void Animator::setTrigger(std::string_view name) { triggers_.emplace(name); }
void Animator::resetTrigger(std::string_view name) { triggers_.erase(std::string(name)); }
bool Animator::isTriggerSet(std::string_view name) const { return triggers_.count(std::string(name)) != 0; }

bool Animator::play(std::string_view stateName, int layer, float normalizedTime) {
    const int state = findState(layer, stateName);
    if (state < 0) {
        Log::warning(cat("animator on '", object().path(), "': no state '", stateName, "' in layer ", layer));
        return false;
    }
    // Negative and non-finite positions start at 0, but values past 1 are kept: 1.5 into a 2
    // second state starts at 3 seconds, and the next advance() carries the extra second into the
    // following state, if there is one.
    const float t = std::isfinite(normalizedTime) ? std::fmax(normalizedTime, 0.f) : 0.f;
    enter(layer, state, t * controller_->layers[layer].states[state].length);
    return true;
}

int Animator::layerCount() const { return controller_ ? int(controller_->layers.size()) : 0; }

const std::string& Animator::currentStateName(int layer) const {
    // The result is a reference, so the "no state" answer needs a string that outlives the call.
    // Otherwise it points into the controller's data and is good only as long as that controller
    // lives.
    static const std::string none;
    if (!controller_ || layer < 0 || layer >= int(run_.size()) || run_[layer].state < 0) return none;
    return controller_->layers[layer].states[run_[layer].state].name;
}

float Animator::currentStateLength(int layer) const {
    if (!controller_ || layer < 0 || layer >= int(run_.size()) || run_[layer].state < 0) return 0.f;
    return controller_->layers[layer].states[run_[layer].state].length;
}

float Animator::stateTime(int layer) const {
    if (layer < 0 || layer >= int(run_.size()) || run_[layer].state < 0) return 0.f;
    return run_[layer].time;
}

// A looping state's time is not wrapped, so 5 seconds into a 2 second loop reads 2.5. A
// zero-length state reads 1, as finished, and no state reads 0.
float Animator::normalizedTime(int layer) const {
    const float len = currentStateLength(layer);
    if (len <= 0.f) return currentStateName(layer).empty() ? 0.f : 1.f;
    return stateTime(layer) / len;
}

float Animator::stateLength(std::string_view stateName, int layer) const {
    const int state = findState(layer, stateName);
    return state < 0 ? 0.f : controller_->layers[layer].states[state].length;
}

void Animator::advance(float dt) {
    // Written as a negated comparison so that a NaN step is refused along with negative ones.
    if (!controller_ || !(dt >= 0.f)) return;
    // A state listener may swap the controller: hold this one, and stop if it changed.
    const auto held = controller_;
    for (int l = 0; l < int(run_.size()); ++l) {
        if (run_[l].state < 0) continue;
        const AnimatorLayer& layer = held->layers[l];
        // One trigger transition per layer and update, the first that matches in table order.
        for (const AnimatorTransition& t : layer.transitions) {
            const bool fromHere = isAnyState(t.from) || t.from == layer.states[run_[l].state].name;
            // A trigger that matches no transition from the current state stays set and can fire
            // in a later update, once a fitting state is reached.
            if (!fromHere || !triggers_.count(t.trigger)) continue;
            const std::string trigger = t.trigger;
            // Taken out before enter(), so a listener can set the same trigger again without
            // losing it. Later layers no longer see it either: if two layers wait for "show", the
            // lower-numbered one uses it up.
            triggers_.erase(trigger);
            enter(l, findState(l, t.to), 0.f);
            break;
        }
        // After a swap run_ belongs to the new controller, and indexing it with the old layers
        // would mix the two.
        if (controller_ != held) return;
        run_[l].time += dt * speed_ * layer.states[run_[l].state].speed;
        // Finished states hand over to their next one, carrying the time left over; a chain of
        // zero-length states cannot spin forever.
        for (std::size_t hops = 0; hops <= layer.states.size(); ++hops) {
            const AnimatorState& st = layer.states[run_[l].state];
            if (st.loop || st.next.empty() || run_[l].time < st.length) break;
            enter(l, findState(l, st.next), run_[l].time - st.length);
            if (controller_ != held) return;
        }
    }
}

} // namespace platform
