#pragma once
#include "engine/math/math.h"
#include "engine/object/component.h"

namespace tidewind {

// Marks the object above a level's root that carries the quarter turn the screen's shape adds to
// the board. The sheets lay a level down in world terms (a carpet's order by X plus Z, which way
// a row faces against the world's forward); those rules read the board through `Unturned`, so a
// level plays and looks the same however the screen turns it.
class ScreenTurn : public engine::Component {
public:
    // The world point or direction `v` of something under `t` as it stood before the turn of the
    // nearest ScreenTurn above `t` (that object stands at the origin); `v` itself without one.
    static engine::Vector3 Unturned(const engine::Transform* t, engine::Vector3 v);
};

}  // namespace tidewind
