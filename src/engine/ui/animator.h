#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/object/component.h"

namespace tidewind::engine {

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

    void SetInteger(std::string_view name, int v) { _ints[StringToHash(name)] = v; }
    int GetInteger(std::string_view name) const;
    void SetFloat(std::string_view name, float v) { _floats[StringToHash(name)] = v; }
    float GetFloat(std::string_view name) const;

private:
    std::unordered_map<int, bool> _bools, _triggers;
    std::unordered_map<int, int> _ints;
    std::unordered_map<int, float> _floats;
};

}  // namespace tidewind::engine
