#pragma once
#include <cstdint>

#include "engine/math/math.h"

namespace tidewind {

enum class Direction : int32_t {
    Left = 0,
    Right = 1,
    Up = 2,
    Down = 3,
    Forward = 4,
    Backward = 5,
    L = Left,
    R = Right,
    U = Up,
    D = Down,
    F = Forward,
    B = Backward,
};

// The game's own helpers, beside the vocabulary maps of the same name. A
// namespace, not a class, so each family keeps its own files.
namespace Extensions {

// On the board's plane Forward reads as Up and Backward as Down.
engine::Vector2Int ToVector2Int(Direction direction);
// Looks along the direction with the world up; unknown values look forward.
engine::Quaternion ToLookRotation(Direction direction);

}  // namespace Extensions
}  // namespace tidewind
