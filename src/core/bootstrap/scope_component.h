#pragma once
#include <memory>

#include "engine/di/lifetime_scope.h"
#include "engine/object/component.h"

namespace tidewind {

// A dependency-injection scope placed in a scene: the root, the screens' scope
// and each scene's scope. Container() is null until the scope is built.
class ScopeComponent : public engine::Component {
public:
    engine::LifetimeScope* Container() const { return _container.get(); }
    std::shared_ptr<engine::LifetimeScope> SharedContainer() const { return _container; }

protected:
    void OnDestroy() override {
        if (_container) _container->Dispose();
        _container.reset();
    }
    std::shared_ptr<engine::LifetimeScope> _container;
};

}  // namespace tidewind
