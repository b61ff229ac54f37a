#include "game/states/flow_states.h"

#include "core/prefs/prefs.h"
#include "engine/async/loop_awaiters.h"
#include "engine/bus/message_bus.h"
#include "engine/datetime/date_time_offset.h"
#include "engine/di/object_resolver.h"
#include "services/notifications/provider_initialize.h"
#include "services/scenes/scene_module.h"
#include "services/time/time_module.h"

namespace tidewind {

void GameBootstrapState::OnEnter() {
    GameStateBase::OnEnter();
    Run(ExitToken()).Forget();
}

engine::Task<> GameBootstrapState::Run(engine::CancellationToken token) {
    // The system clock, not the game clock: the offset is a debug tool.
    if (!Prefs::InstallTimestamp.HasValue()) Prefs::InstallTimestamp.Set(engine::DateTimeOffset::UtcNow());
    // Entered inside the root build; after this frame the post-build steps have run.
    co_await engine::NextFrame(token);

    std::vector<engine::Task<>> providers;
    for (auto& provider : _resolver.ResolveAll<IProviderInitialize>()) providers.push_back(provider->InitializeAsync());
    co_await engine::WhenAll(std::move(providers));
    token.ThrowIfCancellationRequested();

    _bus->Publish(LoginMessage{});
    Machine().RequestStateChange(Prefs::Level.Value() > 1 ? "GameMainMenuState" : "GameStartState");
}

GameStartState::GameStartState(engine::IObjectResolver& resolver)
    : GameStateBase(resolver),
      _sceneModule(resolver.Resolve<SceneModule>()),
      _timeModule(resolver.Resolve<TimeModule>()) {}

void GameStartState::OnEnter() {
    GameStateBase::OnEnter();
    Run().Forget();
}

engine::Task<> GameStartState::Run() {
    _timeModule->Pause().Forget();
    // Not bound to this state: the scene load's own token governs it.
    co_await _sceneModule->Load(SceneIndexRefs::Game);
    Machine().RequestStateChange<GamePlayingState>();
    _timeModule->Resume().Forget();
}

GamePlayingState::GamePlayingState(engine::IObjectResolver& resolver)
    : GameStateBase(resolver), _timeModule(resolver.Resolve<TimeModule>()) {}

void GamePlayingState::OnEnter() {
    GameStateBase::OnEnter();
    _timeModule->Resume().Forget();
}

GameSettingsState::GameSettingsState(engine::IObjectResolver& resolver)
    : GameStateBase(resolver), _timeModule(resolver.Resolve<TimeModule>()) {}

void GameSettingsState::OnEnter() {
    GameStateBase::OnEnter();
    _timeModule->Pause().Forget();
}

void GameSettingsState::OnExit() {
    GameStateBase::OnExit();
    _timeModule->Resume().Forget();
}

}  // namespace tidewind
