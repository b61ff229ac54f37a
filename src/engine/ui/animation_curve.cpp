/*
 * Evaluates keyed curves, keeps clip events in time order and builds clips from JSON. Curves and
 * events are sorted as they are filled, and both Evaluate and index-based event delivery rely on
 * that order. Load goes through a path-keyed cache, parses with FromJson on a miss and hands out
 * shared read-only clips. Sampling a clip evaluates each of its curves at one time and passes the
 * results to the caller, which does the writing.
 */
#include "engine/ui/animation_curve.h"

#include <algorithm>
#include <cmath>

namespace tidewind::engine {

// The sort is stable, so keys with equal times keep the order they were given in.
AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : _keys(std::move(keys)) {
    std::stable_sort(_keys.begin(), _keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
    return AnimationCurve({{t0, value, 0, 0}, {t1, value, 0, 0}});
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Both tangents equal the slope, which makes the cubic a straight line: (0, 1) to (2, 5) gives
    // slope 2. Equal times would divide by zero, so they get a flat slope.
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

void AnimationCurve::AddKey(Keyframe key) {
    // The first key later than the new one, so a key with an equal time goes after those already
    // there.
    auto at = std::upper_bound(_keys.begin(), _keys.end(), key.time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    _keys.insert(at, key);
}

float AnimationCurve::Evaluate(float time) const {
    if (_keys.empty()) return 0;
    if (time <= _keys.front().time) return _keys.front().value;
    if (time >= _keys.back().time) return _keys.back().value;
    // The time lies strictly between the first and last key here, so next is a real key with
    // another before it.
    auto next = std::upper_bound(_keys.begin(), _keys.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    float dt = b.time - a.time;
    if (dt <= 0) return b.value;
    // Holds the earlier key's value until the next key's time; an infinite tangent would spoil the
    // sum below.
    if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
    float s = (time - a.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    // Hermite weights. At s = 0.25 between values 0 and 1 with flat tangents, h01 = 0.15625 is the
    // result. Tangents are value per unit of time, so they are scaled by dt to fit s, which runs
    // from 0 to 1.
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

void AnimationClip::AddEvent(AnimationEvent e) {
    auto at = std::upper_bound(_events.begin(), _events.end(), e.time,
                               [](float t, const AnimationEvent& x) { return t < x.time; });
    _events.insert(at, std::move(e));
}

void AnimationClip::Sample(float time, const std::function<void(const CurveBinding&, float)>& apply) const {
    // No wrapping happens here, even for a looping clip; past their last key the curves hold its
    // value.
    float t = std::max(0.0f, time);
    for (const auto& c : curves) apply(c, c.curve.Evaluate(t));
}

}  // namespace tidewind::engine

#include <unordered_map>

#include "engine/log/log.h"
#include "engine/resources/resources.h"

namespace tidewind::engine {
namespace {
std::unordered_map<std::string, std::shared_ptr<const AnimationClip>>& ClipCache() {
    static std::unordered_map<std::string, std::shared_ptr<const AnimationClip>> cache;
    return cache;
}
// Missing or non-numeric entries read as 0, so a key written as [0.5, 1] has flat tangents.
float At(const nlohmann::json& a, size_t i) {
    return i < a.size() && a[i].is_number() ? a[i].get<float>() : 0;
}
}  // namespace

// Null for anything but an object, and entries of the wrong shape are skipped. A present field of
// the wrong type makes value() throw; Load catches that, a direct caller must do so itself.
std::shared_ptr<const AnimationClip> AnimationClips::FromJson(const nlohmann::json& j,
                                                              const std::string& name) {
    if (!j.is_object()) return nullptr;
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    clip->length = j.value("length", 0.0f);
    clip->isLooping = j.value("loop", false);
    if (auto it = j.find("curves"); it != j.end() && it->is_array())
        for (const auto& c : *it) {
            if (!c.is_object()) continue;
            CurveBinding b{c.value("path", std::string()),
                           c.value("type", std::string()),
                           c.value("property", std::string()),
                           {}};
            // AddKey places each key by time, so the file may list them in any order.
            if (auto k = c.find("keys"); k != c.end() && k->is_array())
                for (const auto& key : *k)
                    if (key.is_array()) b.curve.AddKey({At(key, 0), At(key, 1), At(key, 2), At(key, 3)});
            clip->curves.push_back(std::move(b));
        }
    if (auto it = j.find("events"); it != j.end() && it->is_array())
        for (const auto& e : *it) {
            if (!e.is_object()) continue;
            AnimationEvent ev;
            ev.time = e.value("time", 0.0f);
            ev.functionName = e.value("function", std::string());
            ev.stringParameter = e.value("string", std::string());
            ev.intParameter = e.value("int", 0);
            ev.floatParameter = e.value("float", 0.0f);
            ev.objectReferenceParameter = e.value("object", std::string());
            clip->AddEvent(std::move(ev));
        }
    return clip;
}

// Only successes are cached; a failed path is tried and logged again on the next call.
std::shared_ptr<const AnimationClip> AnimationClips::Load(const std::string& path) {
    auto& cache = ClipCache();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    std::shared_ptr<const AnimationClip> clip;
    try {
        if (auto json = Resources::LoadJson(path)) clip = FromJson(*json, path);
    } catch (const nlohmann::json::exception& e) {
        Log::Error("Animation clip \"{}\" is unreadable: {}", path, e.what());
        return nullptr;
    }
    if (!clip) {
        Log::Error("No animation clip at \"{}\"", path);
        return nullptr;
    }
    return cache[path] = clip;
}

// Drops the cache's references only; clips still held elsewhere live on.
void AnimationClips::Reset() {
    ClipCache().clear();
}

}  // namespace tidewind::engine
