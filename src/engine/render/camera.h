#pragma once
#include "engine/math/math.h"
#include "engine/object/component.h"

namespace tidewind::engine {

// The view into the scene. Perspective unless orthographic; the cameras with
// the greatest depth draw last.
class Camera : public Component {
public:
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool orthographic = false;
    float orthographicSize = 5;
    float depth = 0;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
};

}  // namespace tidewind::engine
