/*
 * Maps a direction to a step on the board's grid and to a rotation in the world. Both are plain
 * switches without state; the short enum names share the long ones' values, so they need no cases.
 */
#include "core/extensions/direction.h"

namespace tidewind::Extensions {
using engine::Quaternion;
using engine::Vector2Int;
using engine::Vector3;

Vector2Int ToVector2Int(Direction direction) {
    switch (direction) {
        case Direction::Left:
            return {-1, 0};
        case Direction::Right:
            return {1, 0};
        case Direction::Up:
        case Direction::Forward:
            return {0, 1};
        case Direction::Down:
        case Direction::Backward:
            return {0, -1};
    }
    // Reached only by a value outside the enum, such as a cast integer.
    return {0, 0};
}

Quaternion ToLookRotation(Direction direction) {
    Vector3 look = Vector3::forward();
    switch (direction) {
        case Direction::Left:
            look = Vector3::left();
            break;
        case Direction::Right:
            look = Vector3::right();
            break;
        // Vertical here, whereas ToVector2Int treats Up the same as Forward.
        case Direction::Up:
            look = Vector3::up();
            break;
        case Direction::Down:
            look = Vector3::down();
            break;
        case Direction::Backward:
            look = Vector3::back();
            break;
        case Direction::Forward:
            break;
    }
    return Quaternion::LookRotation(look, Vector3::up());
}

}  // namespace tidewind::Extensions
