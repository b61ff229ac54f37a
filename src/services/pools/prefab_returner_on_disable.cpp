/*
 * Hands a disabled object back to PrefabModule on the next frame, unless it was rented again
 * meanwhile. OnDisable notes the rent serial and ReturnNextFrame compares it after the wait. The
 * module comes from a shared weak cache or the bootstrap scope, and without one nothing is
 * returned.
 */
#include "services/pools/prefab_returner_on_disable.h"

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "engine/async/loop_awaiters.h"
#include "engine/object/game_object.h"
#include "services/pools/prefab_module.h"

namespace tidewind {

std::shared_ptr<PrefabModule> PrefabReturnerOnDisable::FindModule() {
    if (auto module = _prefabModule.lock()) return module;
    auto* root = ScopeH::FindScope<BootstrapScope>();
    if (!root || !root->Container()) return nullptr;
    auto module = root->Container()->TryResolve<PrefabModule>();
    _prefabModule = module;
    return module;
}

void PrefabReturnerOnDisable::OnDisable() {
    auto module = FindModule();
    if (!module) return;
    ReturnNextFrame(this, module->RentSerial(gameObject())).Forget();
}

engine::Task<> PrefabReturnerOnDisable::ReturnNextFrame(engine::Handle<PrefabReturnerOnDisable> self,
                                                        uint64_t serial) {
    co_await engine::NextFrame();
    // The object may be destroyed during the wait, so it is reached through a handle and checked
    // again.
    auto* returner = self.Get();
    if (!returner || !returner->gameObject()) co_return;
    auto module = FindModule();
    // Rented again meanwhile: the new renter owns it now.
    if (!module || module->RentSerial(returner->gameObject()) != serial) co_return;
    module->Return(returner->gameObject());
}

}  // namespace tidewind
