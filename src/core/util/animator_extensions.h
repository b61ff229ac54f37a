#pragma once
#include <cstdint>
#include <vector>

#include "engine/ui/animator.h"

// Snapshots of an animator's parameters, for carrying its state over to
// another animator (a swapped model) and back.
namespace tidewind::Util {

// Only the field of the parameter's kind is meaningful; a trigger keeps no value.
struct AnimatorRuntimeParameter {
    engine::AnimatorControllerParameterType Type = engine::AnimatorControllerParameterType::Float;
    int32_t NameHash = 0;
    float FloatValue = 0;
    int32_t IntValue = 0;
    bool BoolValue = false;
};

namespace Extensions {

// Avatar, controller and root-motion flag of `source`, then a rebind of `target`.
void CopyFrom(engine::Animator& target, const engine::Animator& source);

// Appends one snapshot per parameter in the target's order. False, appending
// nothing, for a missing list or an animator without a controller. A kind
// outside float, int, bool and trigger throws std::out_of_range.
bool TryGetRuntimeParameterValues(const engine::Animator& target,
                                  std::vector<AnimatorRuntimeParameter>* list);

// Writes each snapshot back by kind, triggers skipped; false as above.
bool SetRuntimeParameterValues(engine::Animator& target, const std::vector<AnimatorRuntimeParameter>* list);

}  // namespace Extensions
}  // namespace tidewind::Util
