#pragma once
#include <functional>
#include <string>

#include "engine/ui/animation_curve.h"

namespace tidewind::engine {

class GameObject;

// Components that take clip events by function name.
struct IAnimationEventReceiver {
    virtual ~IAnimationEventReceiver() = default;
    virtual void OnAnimationEvent(const AnimationEvent& e) = 0;
};

// Writes one animated float of a binding's type on the object the binding's path names.
// Answers false for a property it does not know.
using AnimatedPropertySetter =
    std::function<bool(GameObject& node, const std::string& property, float value)>;

namespace AnimationSampler {
// Adds or replaces the writer for a binding type; the engine's own types are there from the start.
void RegisterType(const std::string& type, AnimatedPropertySetter setter);
// Poses the target as the clip has it at the time. Bindings whose path, type or property
// is missing are skipped, as a clip made for a richer object still plays on a plainer one.
void Sample(const AnimationClip& clip, GameObject* target, float time);
// Hands the event to every running receiver on the target; errors reach the caller.
void SendEvent(GameObject* target, const AnimationEvent& e);
}  // namespace AnimationSampler

}  // namespace tidewind::engine
