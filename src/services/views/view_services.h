#pragma once
#include <memory>

#include "core/views/view_services.h"
#include "engine/di/container_builder.h"

namespace tidewind {
namespace engine {
class IObjectResolver;
}
class PrefabModule;
class SceneModule;

// The pools and the scene loader as the pooled views see them; register it in
// the root scope beside the two modules.
class ViewServices : public IViewServices {
public:
    using Interfaces = engine::TypeList<IViewServices>;

    explicit ViewServices(engine::IObjectResolver& resolver);

    bool IsObjectPooled(const engine::GameObject* object) const override;
    engine::CancellationToken SceneLoadToken() const override;

private:
    std::shared_ptr<PrefabModule> _prefabModule;
    std::shared_ptr<SceneModule> _sceneModule;
};

}  // namespace tidewind
