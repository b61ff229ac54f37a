#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/object/component.h"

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

// Stand-in for a state-machine animator: it keeps its parameters, by name or by id, so
// that views can drive it and tests can read what they set.
class Animator : public Component {
public:
    static int StringToHash(std::string_view name);

    void SetBool(std::string_view name, bool v) { SetBool(StringToHash(name), v); }
    void SetBool(int id, bool v) { _bools[id] = v; }
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    bool GetBool(int id) const;

    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void SetTrigger(int id) { _triggers[id] = true; }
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

private:
    std::shared_ptr<const RuntimeAnimatorController> _controller;
    std::unordered_map<int, bool> _bools, _triggers;
    std::unordered_map<int, int> _ints;
    std::unordered_map<int, float> _floats;
};

}  // namespace tidewind::engine
