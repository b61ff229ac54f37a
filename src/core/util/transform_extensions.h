#pragma once
#include <vector>

#include "engine/math/math.h"
#include "engine/object/component.h"
#include "engine/object/transform.h"

namespace tidewind::engine {
class GameObject;
class RectTransform;
}  // namespace tidewind::engine

// Transform helpers of the utility library (see extensions.h for the rest).
namespace tidewind::Util::Extensions {

// Between the two world positions; 0 when either is missing.
float DistanceTo(const engine::Transform* from, const engine::Transform* to);

// Sets the local scale to `newScale` while the world point `pivot` stays put:
// per axis, position = pivot + (position - pivot) * newScale / old local scale.
// An axis whose old scale is 0 keeps its position (there is no ratio to apply).
void ScaleAround(engine::Transform* t, engine::Vector3 pivot, engine::Vector3 newScale);
// Scales by `scaleFactor` about the world point `pivot`.
void ScaleAroundRelative(engine::Transform* t, engine::Vector3 pivot, engine::Vector3 scaleFactor);

// The object's transform when it is a rectangle (layout) transform, else none.
engine::RectTransform* GetRectTransform(const engine::GameObject* gameObject);

// The mean world position of the components; the origin for an empty list.
template <class C>
engine::Vector3 GetCenterPoint(const std::vector<C*>& components) {
    if (components.empty()) return {};
    engine::Vector3 sum;
    for (auto* c : components)
        if (c && c->transform()) sum += c->transform()->position();
    return sum / static_cast<float>(components.size());
}

}  // namespace tidewind::Util::Extensions
