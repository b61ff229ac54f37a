#pragma once
#include <algorithm>

#include "engine/math/math.h"

namespace tidewind::engine {

// Where two rectangles overlap; an empty rectangle (no width or height) when they do not.
inline Rect IntersectRects(Rect a, Rect b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace tidewind::engine
