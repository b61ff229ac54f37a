#include "core/bootstrap/scope_h.h"

namespace tidewind {

std::map<std::type_index, engine::Handle<ScopeComponent>>& ScopeH::Cache() {
    static std::map<std::type_index, engine::Handle<ScopeComponent>> cache;
    return cache;
}

void ScopeH::InjectGameObject(engine::IObjectResolver& resolver, engine::GameObject& target) {
    for (auto* injectable : target.GetComponentsInChildren<engine::IInjectable>(true)) resolver.Inject(*injectable);
}

}  // namespace tidewind
