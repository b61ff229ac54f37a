#pragma once
// The board's objects built in code while the content has no carrier and block templates.
#include "engine/object/game_object.h"
#include "engine/render/mesh.h"

namespace tidewind {

class Block;
class Carrier;

// A carrier with a model cube, a BlockParent and a Pivot at its origin, under `parent`.
Carrier* CreatePlainCarrier(engine::Transform* parent);
// A block drawn with `mesh` (a cube when none).
Block* CreatePlainBlock(const engine::MeshPtr& mesh);

}  // namespace tidewind
