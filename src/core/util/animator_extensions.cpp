/*
 * Copies animator state in two separate steps: CopyFrom takes over the setup, and the parameter
 * functions read live values into snapshots and write them back by name hash. The kind stored in a
 * snapshot picks the getter on one side and the setter on the other, so both switches have to
 * handle the same kinds. Reading and writing both need a controller on the animator they are
 * given.
 */
#include "core/util/animator_extensions.h"

#include <stdexcept>
#include <string>

namespace tidewind::Util::Extensions {
namespace {
using Kind = engine::AnimatorControllerParameterType;

[[noreturn]] void BadKind(Kind type) {
    throw std::out_of_range("animator parameter kind " + std::to_string(static_cast<int>(type)));
}
}  // namespace

void CopyFrom(engine::Animator& target, const engine::Animator& source) {
    target.avatar = source.avatar;
    target.applyRootMotion = source.applyRootMotion;
    // Comes last, so the rebind already works with the new avatar.
    target.SetRuntimeAnimatorController(source.runtimeAnimatorController());  // rebinds
}

bool TryGetRuntimeParameterValues(const engine::Animator& target,
                                  std::vector<AnimatorRuntimeParameter>* list) {
    if (!list || !target.runtimeAnimatorController()) return false;
    for (auto& p : target.parameters()) {
        // A fresh snapshot per parameter: value fields of the other kinds stay at zero or false.
        AnimatorRuntimeParameter s;
        s.Type = p.type;
        s.NameHash = p.nameHash;
        switch (p.type) {
            case Kind::Float:
                s.FloatValue = target.GetFloat(p.nameHash);
                break;
            case Kind::Int:
                s.IntValue = target.GetInteger(p.nameHash);
                break;
            case Kind::Bool:
                s.BoolValue = target.GetBool(p.nameHash);
                break;
            // Still appended below with its kind and hash, so list positions match the parameters.
            case Kind::Trigger:
                break;
            default:
                // Snapshots appended before the throw stay in the caller's list.
                BadKind(p.type);
        }
        list->push_back(s);
    }
    return true;
}

bool SetRuntimeParameterValues(engine::Animator& target, const std::vector<AnimatorRuntimeParameter>* list) {
    if (!list || !target.runtimeAnimatorController()) return false;
    for (auto& s : *list) {
        switch (s.Type) {
            case Kind::Float:
                target.SetFloat(s.NameHash, s.FloatValue);
                break;
            case Kind::Int:
                target.SetInteger(s.NameHash, s.IntValue);
                break;
            case Kind::Bool:
                target.SetBool(s.NameHash, s.BoolValue);
                break;
            case Kind::Trigger:
                break;
            default:
                // Values written before the throw stay set on the target.
                BadKind(s.Type);
        }
    }
    return true;
}

}  // namespace tidewind::Util::Extensions
