/*
 * Replaces the running scene and announces the change on the bus before and after. Load waits for
 * the pre-load handlers, then for the scene, looks up its scope and lets a frame pass before it
 * reports ready.
 */
#include "services/scenes/scene_module.h"

#include "core/bootstrap/scene_scope_base.h"
#include "core/util/time_tracker.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/scene/scene_manager.h"

namespace tidewind {

SceneModule::SceneModule(engine::IObjectResolver& resolver) : _bus(resolver.Resolve<engine::MessageBus>()) {}

engine::LifetimeScope* SceneModule::Container() const {
    // Null while no scope is held, so callers have to check.
    auto* scope = _scope.Get();
    return scope ? scope->Container() : nullptr;
}

engine::Task<> SceneModule::Load(SceneIndexRefs target, bool waitPostLoad, bool cleanUpResources) {
    (void)cleanUpResources;  // nothing to unload: resources are read on demand
    _isSceneReady = false;
    // Cancels the previous load's token before its source is replaced, so work tied to the old
    // scene can stop.
    if (_sceneLoadCts) _sceneLoadCts->Cancel();
    _sceneLoadCts = std::make_unique<engine::CancellationTokenSource>();
    auto token = _sceneLoadCts->Token();

    auto preLoad = _bus->PublishAsync(ScenePreLoadMessage{}, token);
    co_await preLoad;
    _bus->Publish(ScenePreLoadMessage{});
    // The measurement spans the load, the scope lookup and the first frame.
    auto tracker = TimeTracker::Begin("Scene loaded in {0:0.000}s");
    auto load = engine::AttachExternalCancellation(
        engine::SceneManager::LoadSceneAsync(static_cast<int>(target)), token);
    co_await load;
    _scope = engine::FindObjectOfType<SceneScopeBase>(true);
    co_await engine::NextFrame(token);
    engine::Log::Info("Scene loaded in {:.3f}s", tracker.Elapsed());
    tracker.Dispose();
    // Raised before the post-load messages, so their handlers already find IsSceneReady true.
    _isSceneReady = true;

    auto postLoad = _bus->PublishAsync(ScenePostLoadMessage{}, token);
    // Without waitPostLoad, the async handlers may still be running when Load ends.
    if (waitPostLoad)
        co_await postLoad;
    else
        postLoad.Forget();
    _bus->Publish(ScenePostLoadMessage{});
}

}  // namespace tidewind
