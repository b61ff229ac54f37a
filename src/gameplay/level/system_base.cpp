/*
 * Wakes a level system: resolves the scene module and bus, lets the derived class inject, then
 * collects its subscriptions for Dispose to release. Without a resolver the bus stays null.
 */
#include "gameplay/level/system_base.h"

#include "services/scenes/scene_module.h"

namespace tidewind {

void SystemBase::OnAwake() {
    if (_resolver) {
        _sceneModule = _resolver->TryResolve<SceneModule>();
        _bus = _resolver->TryResolve<engine::MessageBus>();
        Inject(*_resolver);
    }
    SceneLoadToken = _sceneModule ? _sceneModule->SceneLoadToken() : engine::CancellationToken{};
    engine::DisposableBag bag;
    BuildMessages(bag);
    _messageDisposable = std::move(bag);
}

void SystemBase::Dispose() {
    _messageDisposable.Dispose();
}

}  // namespace tidewind
