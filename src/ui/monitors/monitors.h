#pragma once
#include "core/bootstrap/scope_component.h"
#include "engine/object/game_object.h"

namespace tidewind {

// The screen registry. The screens register here as they are built; until
// then the registry is empty and lookups find nothing.
class Monitors : public engine::Component {
public:
    template <class T>
    T* Get() const {
        return gameObject() ? gameObject()->GetComponentInChildren<T>(true) : nullptr;
    }
    template <class T>
    bool IsActive() const {
        auto* screen = Get<T>();
        return screen && screen->gameObject()->activeInHierarchy();
    }
};

// The screens' scope, a child of the root scope, built once the root is.
class MonitorScope : public ScopeComponent {
public:
    void Build(engine::LifetimeScope& root);
};

// Declares the registry's component types to the template registry.
void RegisterMonitorComponents();

}  // namespace tidewind
