#pragma once
#include "engine/math/math.h"

namespace tidewind::engine {

// A half-line from `origin` along the unit `direction`.
struct Ray {
    Vector3 origin;
    Vector3 direction = Vector3::forward();
    Ray() = default;
    Ray(Vector3 o, Vector3 d) : origin(o), direction(d.normalized()) {}
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace tidewind::engine
