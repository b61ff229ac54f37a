#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tidewind::engine {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

// A float over time, cubic Hermite between keys; holds the end values outside them.
// An infinite tangent makes a step.
class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);
    static AnimationCurve Constant(float t0, float t1, float value);
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);

    float Evaluate(float time) const;
    const std::vector<Keyframe>& keys() const { return _keys; }
    void AddKey(Keyframe key);

private:
    std::vector<Keyframe> _keys;
};

// One animated property: a component type and property on an object at a path below the target.
struct CurveBinding {
    std::string path;  // "" for the target itself, else child names joined by "/"
    std::string type;
    std::string property;
    AnimationCurve curve;
};

struct AnimationEvent {
    float time = 0;
    std::string functionName{};
    std::string stringParameter{};
    int intParameter = 0;
    float floatParameter = 0;
    // Objects are passed by name of a resource; empty when the event has none.
    std::string objectReferenceParameter{};
};

class AnimationClip {
public:
    std::string name;
    float length = 0;
    bool isLooping = false;
    std::vector<CurveBinding> curves;

    // Events are kept in time order; clips deliver them one by one by index.
    void AddEvent(AnimationEvent e);
    const std::vector<AnimationEvent>& events() const { return _events; }

    // Hands every binding its value at the time (negative times read as 0).
    void Sample(float time, const std::function<void(const CurveBinding&, float)>& apply) const;

private:
    std::vector<AnimationEvent> _events;
};

}  // namespace tidewind::engine

namespace tidewind::engine {

// Clips are JSON resources:
//   {"length": 1, "loop": false,
//    "curves": [{"path": "Icon", "type": "Image", "property": "color.a", "keys": [[t, v, in, out], ...]}],
//    "events": [{"time": 0.5, "function": "OnAnimatorEvent", "string": "Pop", "int": 0, "float": 0}]}
// Cached by path for the run; none (with one log line) when missing or unreadable.
namespace AnimationClips {
std::shared_ptr<const AnimationClip> Load(const std::string& path);
std::shared_ptr<const AnimationClip> FromJson(const nlohmann::json& j, const std::string& name);
void Reset();
}  // namespace AnimationClips

}  // namespace tidewind::engine
