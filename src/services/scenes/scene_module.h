#pragma once
#include <memory>

#include "core/bootstrap/installer_base.h"
#include "core/bootstrap/scene_scope_base.h"
#include "engine/async/cancellation.h"
#include "engine/async/task.h"
#include "engine/bus/message_bus.h"

namespace tidewind {
namespace engine {
class IObjectResolver;
class LifetimeScope;
}  // namespace engine

// The build scenes, by index.
enum class SceneIndexRefs { ATT = 0, Pivora = 1, Bootstrap = 2, Empty = 3, Game = 4, MainMenu = 5 };

// A scene load is about to start / the new scene has run one frame.
struct ScenePreLoadMessage {};
struct ScenePostLoadMessage {};

// Loads the game and main-menu scenes, with the pre- and post-load messages
// around each load and a cancellation token that belongs to the current scene.
class SceneModule : public ModuleBase {
public:
    explicit SceneModule(engine::IObjectResolver& resolver);

    engine::Task<> Load(SceneIndexRefs target, bool waitPostLoad = false, bool cleanUpResources = false);

    engine::CancellationToken SceneLoadToken() const {
        return _sceneLoadCts ? _sceneLoadCts->Token() : engine::CancellationToken{};
    }
    SceneScopeBase* Scope() const { return _scope.Get(); }
    engine::LifetimeScope* Container() const;
    bool IsSceneReady() const { return _isSceneReady; }

private:
    engine::Handle<SceneScopeBase> _scope;
    bool _isSceneReady = false;
    std::unique_ptr<engine::CancellationTokenSource> _sceneLoadCts;
    std::shared_ptr<engine::MessageBus> _bus;
};

}  // namespace tidewind
