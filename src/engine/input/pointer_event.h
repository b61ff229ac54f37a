#pragma once
#include <cstdint>

#include "engine/math/math.h"

namespace tidewind::engine {

enum class PointerEventType { Down = 0, Move = 1, Up = 2 };

// A mouse button or a finger, in screen pixels from the lower-left corner.
struct PointerEvent {
    PointerEventType type = PointerEventType::Down;
    // 0 for the mouse, else the finger's id plus one.
    int64_t pointerId = 0;
    Vector2 position;
    bool isTouch = false;
    // Mouse moves with no button held are hovers.
    bool pressed = false;
};

}  // namespace tidewind::engine
