/*
 * Answers the pooled views' questions by forwarding to two modules looked up once at construction;
 * either may be absent, and its query then falls back to false or a default token.
 */
#include "services/views/view_services.h"

#include "engine/di/object_resolver.h"
#include "services/pools/prefab_module.h"
#include "services/scenes/scene_module.h"

namespace tidewind {

ViewServices::ViewServices(engine::IObjectResolver& resolver)
    : _prefabModule(resolver.TryResolve<PrefabModule>()), _sceneModule(resolver.TryResolve<SceneModule>()) {}

bool ViewServices::IsObjectPooled(const engine::GameObject* object) const {
    return _prefabModule && _prefabModule->IsObjectPooled(object);
}

engine::CancellationToken ViewServices::SceneLoadToken() const {
    return _sceneModule ? _sceneModule->SceneLoadToken() : engine::CancellationToken{};
}

}  // namespace tidewind
