/*
 * Applies the inverse rotation of the nearest ScreenTurn to the vector; a null transform or no
 * such parent changes nothing.
 */
#include "gameplay/camera/screen_turn.h"

#include "engine/object/game_object.h"
#include "engine/object/transform.h"

namespace tidewind {

engine::Vector3 ScreenTurn::Unturned(const engine::Transform* t, engine::Vector3 v) {
    auto* turn = t ? t->gameObject()->GetComponentInParent<ScreenTurn>(true) : nullptr;
    return turn ? turn->transform()->rotation().Inverse() * v : v;
}

}  // namespace tidewind
