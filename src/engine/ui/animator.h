#pragma once
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math/math.h"
#include "engine/object/component.h"
#include "engine/tween/ease.h"

namespace tidewind::engine {

// The engine's numbering of parameter kinds.
enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorControllerParameter {
    AnimatorControllerParameter(std::string name, AnimatorControllerParameterType type);

    std::string name;
    int nameHash;
    AnimatorControllerParameterType type;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

// The state machine an animator runs; here only its parameters, in their order.
struct RuntimeAnimatorController {
    std::string name;
    std::vector<AnimatorControllerParameter> parameters;
};

struct Avatar {
    std::string name;
};

enum class AnimatedProperty { LocalPosition = 0, LocalScale = 1, LocalEulerAngles = 2 };

// A state a trigger of its name plays: its curves move children (by path below the
// animator's object) from `from` to `to` over `duration` seconds of game time,
// and its switches set children active at its start or end.
struct AnimatorState {
    struct Curve {
        std::string path;
        AnimatedProperty property = AnimatedProperty::LocalScale;
        Vector3 from, to;
        Ease ease = Ease::Linear;
    };
    struct Switch {
        std::string path;
        bool active = true;
        bool atEnd = true;
    };
    std::string name;
    float duration = 0;
    std::vector<Curve> curves;
    std::vector<Switch> switches;
};

class TemplateReader;
class Transform;

// Puts the state's children (below `root`) where the state has them at t in [0, 1]; its switches
// of the start at t = 0, those of the end when `ended`.
void SampleAnimatorState(Transform* root, const AnimatorState& state, float t, bool ended);
// States from a template's list (see the "states" of "Animator"); bad entries warn and are left out.
std::vector<AnimatorState> ReadAnimatorStates(const nlohmann::json& list, TemplateReader& reader,
                                              std::string_view owner);

// A state-machine animator: it keeps its parameters, by name or by id, so that views can
// drive it and tests can read what they set; a trigger that names one of its `states` is
// taken and plays that state (a state of no duration lands at once).
class Animator : public Component {
public:
    static int StringToHash(std::string_view name);

    void SetBool(std::string_view name, bool v) { SetBool(StringToHash(name), v); }
    void SetBool(int id, bool v) { _bools[id] = v; }
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    bool GetBool(int id) const;

    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void SetTrigger(int id);
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
    void ResetTrigger(int id) { _triggers[id] = false; }
    // Whether the trigger is set and not yet consumed.
    bool GetTrigger(std::string_view name) const;

    bool GetTrigger(int id) const;

    void SetInteger(std::string_view name, int v) { SetInteger(StringToHash(name), v); }
    void SetInteger(int id, int v) { _ints[id] = v; }
    int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
    int GetInteger(int id) const;
    void SetFloat(std::string_view name, float v) { SetFloat(StringToHash(name), v); }
    void SetFloat(int id, float v) { _floats[id] = v; }
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
    float GetFloat(int id) const;

    std::shared_ptr<const Avatar> avatar;
    std::vector<AnimatorState> states;
    // The state playing, or null.
    const AnimatorState* currentState() const {
        return _current >= 0 && _current < static_cast<int>(states.size()) ? &states[_current] : nullptr;
    }
    float stateTime() const { return _stateTime; }
    bool applyRootMotion = false;

    const std::shared_ptr<const RuntimeAnimatorController>& runtimeAnimatorController() const {
        return _controller;
    }
    // Rebinds: the parameters start from the new controller's defaults.
    void SetRuntimeAnimatorController(std::shared_ptr<const RuntimeAnimatorController> controller);
    // The controller's parameters in its order; none without a controller.
    const std::vector<AnimatorControllerParameter>& parameters() const;
    int parameterCount() const { return static_cast<int>(parameters().size()); }
    // Drops every value set and starts again from the controller's defaults.
    void Rebind();

protected:
    void Update() override;

private:
    void Sample(const AnimatorState& state, float t, bool ended);

    std::shared_ptr<const RuntimeAnimatorController> _controller;
    int _current = -1;  // an index, so a copy plays its own states
    float _stateTime = 0;
    std::unordered_map<int, bool> _bools, _triggers;
    std::unordered_map<int, int> _ints;
    std::unordered_map<int, float> _floats;
};

}  // namespace tidewind::engine
