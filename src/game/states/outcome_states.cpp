#include "game/states/outcome_states.h"

#include "core/prefs/prefs.h"
#include "engine/di/object_resolver.h"
#include "services/scenes/scene_module.h"
#include "services/time/time_module.h"

namespace tidewind {

GameMainMenuState::GameMainMenuState(engine::IObjectResolver& resolver)
    : GameStateBase(resolver),
      _sceneModule(resolver.Resolve<SceneModule>()),
      _timeModule(resolver.Resolve<TimeModule>()) {}

void GameMainMenuState::OnEnter() {
    GameStateBase::OnEnter();
    Run().Forget();
}

engine::Task<> GameMainMenuState::Run() {
    Prefs::ReturnHome.Set(false);
    co_await _sceneModule->Load(SceneIndexRefs::MainMenu);
    _timeModule->Resume().Forget();
}

}  // namespace tidewind
