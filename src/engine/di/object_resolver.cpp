/*
 * Passes every IInjectable that GetComponentsInChildren returns for the target to Inject, in turn.
 */
#include "engine/di/object_resolver.h"

#include "engine/object/game_object.h"

namespace tidewind::engine {

void IObjectResolver::InjectGameObject(GameObject& target) {
    for (auto* injectable : target.GetComponentsInChildren<IInjectable>(true)) Inject(*injectable);
}

}  // namespace tidewind::engine
