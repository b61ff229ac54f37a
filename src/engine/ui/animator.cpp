/*
 * Plays short named states on an object's transforms and stores controller parameters by name
 * hash. Firing a trigger whose hash matches a state name starts that state at once; Update then
 * advances it by the frame's delta time until its duration is reached. Each step samples the
 * state's curves and switches through SampleAnimatorState, which works on a plain Transform
 * without an Animator. States themselves are read from JSON by ReadAnimatorStates, which replaces
 * unusable fields with defaults.
 */
#include "engine/ui/animator.h"

#include <algorithm>

#include <iterator>
#include <nlohmann/json.hpp>

#include "engine/object/component_registry.h"
#include "engine/object/game_object.h"
#include "engine/object/transform.h"
#include "engine/time/time.h"

namespace tidewind::engine {
namespace {
// An absent id reads as false or 0 and, unlike operator[], adds no entry, so the const getters can
// use it.
template <class M>
auto Read(const M& map, int id) -> typename M::mapped_type {
    auto it = map.find(id);
    return it == map.end() ? typename M::mapped_type{} : it->second;
}
}  // namespace

int Animator::StringToHash(std::string_view name) {
    uint32_t h = 2166136261u;  // FNV-1a
    // Going through unsigned char gives bytes above 127 the same hash whether or not the
    // platform's char is signed. The unsigned product wraps at 32 bits by design of the hash.
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return static_cast<int>(h);
}

// The hash reads the member through this->name, because the parameter of the same name has been
// moved from. Members initialise in declaration order, so name must be declared before nameHash.
AnimatorControllerParameter::AnimatorControllerParameter(std::string name,
                                                         AnimatorControllerParameterType type)
    : name(std::move(name)), nameHash(Animator::StringToHash(this->name)), type(type) {}

void Animator::SetRuntimeAnimatorController(std::shared_ptr<const RuntimeAnimatorController> controller) {
    _controller = std::move(controller);
    Rebind();
}

const std::vector<AnimatorControllerParameter>& Animator::parameters() const {
    // Gives callers a lasting empty list to refer to when there is no controller.
    static const std::vector<AnimatorControllerParameter> none;
    return _controller ? _controller->parameters : none;
}

// Resets parameters to the controller's defaults, or to none without a controller. Triggers get no
// entry and so read as unset. A state that is playing is not interrupted.
void Animator::Rebind() {
    _bools.clear();
    _triggers.clear();
    _ints.clear();
    _floats.clear();
    for (auto& p : parameters()) {
        switch (p.type) {
            case AnimatorControllerParameterType::Float:
                _floats[p.nameHash] = p.defaultFloat;
                break;
            case AnimatorControllerParameterType::Int:
                _ints[p.nameHash] = p.defaultInt;
                break;
            case AnimatorControllerParameterType::Bool:
                _bools[p.nameHash] = p.defaultBool;
                break;
            case AnimatorControllerParameterType::Trigger:
                break;
        }
    }
}

// The first state with a matching hash wins and replaces whatever was playing. Only an id that
// matches no state is stored for GetTrigger to report.
void Animator::SetTrigger(int id) {
    for (int i = 0; i < static_cast<int>(states.size()); ++i)
        if (StringToHash(states[i].name) == id) {
            // Taken by its state at once, so a trigger fired on an object going back to its
            // pool still lands.
            _current = i;
            _stateTime = 0;
            // Applies the start pose and the start switches now instead of at the next Update.
            Sample(states[i], 0, false);
            // A state without length shows its start and end in one call, then stops, so Update
            // never divides by a zero duration.
            if (states[i].duration <= 0) {
                Sample(states[i], 1, true);
                _current = -1;
            }
            return;
        }
    _triggers[id] = true;
}

void Animator::Update() {
    const AnimatorState* state = currentState();
    if (!state) return;
    _stateTime += Time::deltaTime();
    // The last step lands exactly on 1 however far the frame overshot: with duration 0.5, time 0.4
    // and a delta of 0.2, the state is sampled at 1, not 1.2. Clearing _current afterwards makes
    // the end switches run once.
    bool ended = _stateTime >= state->duration;
    Sample(*state, ended ? 1 : _stateTime / state->duration, ended);
    if (ended) _current = -1;
}

void Animator::Sample(const AnimatorState& state, float t, bool ended) {
    SampleAnimatorState(transform(), state, t, ended);
}

void SampleAnimatorState(Transform* root, const AnimatorState& state, float t, bool ended) {
    if (!root) return;
    auto find = [root](const std::string& path) { return path.empty() ? root : root->Find(path); };
    for (const auto& c : state.curves) {
        Transform* target = find(c.path);
        if (!target) continue;
        // Time is clamped but the eased factor is not, so back easings can overshoot: from 1 to 2
        // with a factor of 1.1 gives 2.1.
        Vector3 v = Vector3::LerpUnclamped(c.from, c.to, Evaluate(c.ease, std::clamp(t, 0.0f, 1.0f)));
        switch (c.property) {
            case AnimatedProperty::LocalPosition:
                target->SetLocalPosition(v);
                break;
            case AnimatedProperty::LocalScale:
                target->SetLocalScale(v);
                break;
            case AnimatedProperty::LocalEulerAngles:
                target->SetLocalRotation(Quaternion::Euler(v));
                break;
        }
    }
    // Start switches fire only at t == 0 and end switches only when the state has ended; steps in
    // between leave active flags alone.
    for (const auto& s : state.switches)
        if (s.atEnd == ended && (ended || t == 0))
            if (Transform* target = find(s.path)) target->gameObject()->SetActive(s.active);
}

std::vector<AnimatorState> ReadAnimatorStates(const nlohmann::json& list, TemplateReader& reader,
                                              std::string_view owner) {
    std::vector<AnimatorState> states;
    if (!list.is_array()) {
        reader.Warn(fmt::format("the states of {} are not a list; none kept", owner));
        return states;
    }
    // Must list the names in the order of the Ease enumerators, because the index found below is
    // cast to Ease: "InQuad" is at index 4, the value of Ease::InQuad.
    static const char* const eases[] = {"Linear",    "InSine",   "OutSine",    "InOutSine", "InQuad",
                                        "OutQuad",   "InOutQuad", "InCubic",   "OutCubic",  "InOutCubic",
                                        "InQuint",   "OutQuint", "InOutQuint", "InExpo",    "OutExpo",
                                        "InOutExpo", "InBack",   "OutBack",    "InOutBack"};
    // Takes exactly three numbers; anything else, including a null pointer for a missing field,
    // yields the fallback.
    auto vector = [](const nlohmann::json* v, Vector3 fallback) {
        if (v && v->is_array() && v->size() == 3 && (*v)[0].is_number() && (*v)[1].is_number() &&
            (*v)[2].is_number())
            return Vector3{(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>()};
        return fallback;
    };
    // Wrongly typed fields fall back to their defaults rather than stop the template.
    auto field = [](const nlohmann::json& o, const char* key) -> const nlohmann::json* {
        auto it = o.find(key);
        return it == o.end() ? nullptr : &*it;
    };
    auto text = [&](const nlohmann::json& o, const char* key, std::string fallback) {
        auto* f = field(o, key);
        return f && f->is_string() ? f->get<std::string>() : fallback;
    };
    auto flag = [&](const nlohmann::json& o, const char* key, bool fallback) {
        auto* f = field(o, key);
        return f && f->is_boolean() ? f->get<bool>() : fallback;
    };
    for (const auto& sj : list) {
        // A state is started by the hash of its name, so one without a name could not be
        // triggered.
        if (!sj.is_object() || !field(sj, "name") || !sj["name"].is_string()) {
            reader.Warn(fmt::format("a state of {} has no name; left out", owner));
            continue;
        }
        AnimatorState state;
        state.name = sj["name"].get<std::string>();
        // Negative durations become 0, which SetTrigger plays as an immediate jump to the end.
        if (auto* d = field(sj, "duration"); d && d->is_number()) state.duration = std::max(0.0f, d->get<float>());
        if (auto* curves = field(sj, "curves"); curves && curves->is_array())
            for (const auto& cj : *curves) {
                if (!cj.is_object()) continue;
                AnimatorState::Curve c;
                c.path = text(cj, "path", "");
                std::string property = text(cj, "property", "localScale");
                // Any other property name, misspelt ones included, animates the scale.
                c.property = property == "localPosition"      ? AnimatedProperty::LocalPosition
                             : property == "localEulerAngles" ? AnimatedProperty::LocalEulerAngles
                                                              : AnimatedProperty::LocalScale;
                c.from = vector(field(cj, "from"), {});
                // Without a usable "to" the curve holds its start value throughout.
                c.to = vector(field(cj, "to"), c.from);
                std::string ease = text(cj, "ease", "Linear");
                // An unknown ease name matches nothing and leaves the curve's default ease in
                // place.
                for (int e = 0; e < static_cast<int>(std::size(eases)); ++e)
                    if (ease == eases[e]) c.ease = static_cast<Ease>(e);
                state.curves.push_back(std::move(c));
            }
        // A switch that gives only a path activates that object when the state ends.
        if (auto* switches = field(sj, "switches"); switches && switches->is_array())
            for (const auto& wj : *switches)
                if (wj.is_object())
                    state.switches.push_back({text(wj, "path", ""), flag(wj, "active", true), flag(wj, "atEnd", true)});
        states.push_back(std::move(state));
    }
    return states;
}

bool Animator::GetBool(int id) const {
    return Read(_bools, id);
}
// Hashes the name on each call; callers that ask often can keep the StringToHash result and use
// the id overload.
bool Animator::GetTrigger(std::string_view name) const {
    return GetTrigger(StringToHash(name));
}
bool Animator::GetTrigger(int id) const {
    return Read(_triggers, id);
}
int Animator::GetInteger(int id) const {
    return Read(_ints, id);
}
float Animator::GetFloat(int id) const {
    return Read(_floats, id);
}

}  // namespace tidewind::engine
