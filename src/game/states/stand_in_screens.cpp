#include "game/states/stand_in_screens.h"

#include "core/prefs/prefs.h"
#include "core/states/game_machine.h"
#include "data/remote/remote_config_module.h"
#include "data/sheets/progression_sheets.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "screens/level/playing_monitor.h"
#include "services/economy/economy_module.h"
#include "services/economy/placements.h"
#include "services/economy/win_rewards.h"
#include "services/lives/life_module.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

engine::Task<bool> StandInGameScreens::StartGiveUpFlow() {
    auto monitors = _resolver.TryResolve<Monitors>();
    auto* hud = monitors ? monitors->TryGet<PlayingMonitor>() : nullptr;
    if (!hud) co_return true;
    bool result = co_await hud->StartGiveUpFlow();
    co_return result;
}

engine::Task<> StandInGameScreens::Answer(std::string from, std::string next, float seconds) {
    co_await engine::Delay(seconds, true);
    auto machine = _resolver.Resolve<GameMachine>();
    if (machine->IsInState(from)) machine->RequestStateChange(next);
}

void StandInGameScreens::ShowRevive() {
    Answer("GameReviveState", "GameLoseState").Forget();
}

void StandInGameScreens::ShowLose() {
    auto lives = _resolver.TryResolve<LifeModule>();
    bool retry = lives && lives->IsLifeAvailable() && !Prefs::ReturnHome.Value();
    Answer("GameLoseState", retry ? "GameStartState" : "GameMainMenuState").Forget();
}

void StandInGameScreens::SetResults(const WinResultArgs& args) {
    _results = args;
    if (args.Rewards) KeepShownWinRewards(*args.Rewards);
}

void StandInGameScreens::ShowWin() {
    ContinueWin().Forget();
}

engine::Task<> StandInGameScreens::ContinueWin() {
    co_await engine::Delay(AnswerSeconds, true);
    auto machine = _resolver.Resolve<GameMachine>();
    if (!machine->IsInState("GameWinState")) co_return;
    // what the win kept with its level advance, granted once
    if (auto economy = _resolver.TryResolve<EconomyModule>())
        PendingWinRewards::Grant(*economy, Placements::LevelWin);
    int offset = 0;
    if (auto remote = _resolver.TryResolve<RemoteConfigModule>())
        offset = remote->GetDataClassNew<MainMenuOffsetConfig>().MainMenuOffset;
    machine->RequestStateChange(offset < Prefs::Level.Value() + 1 ? "GameMainMenuState" : "GameStartState");
}

void StandInGameScreens::ShowHomeNavigation() {
    // home has no level screen over it
    if (auto monitors = _resolver.TryResolve<Monitors>()) monitors->Deactivate<PlayingMonitor>();
    Answer("GameMainMenuState", "GameStartState", HomeAnswerSeconds).Forget();
}

void StandInGameScreens::DisableRaycaster(const void* owner) {
    if (auto monitors = _resolver.TryResolve<Monitors>()) monitors->DisableRaycaster(owner);
}

void StandInGameScreens::RestoreRaycaster(const void* owner) {
    if (auto monitors = _resolver.TryResolve<Monitors>()) monitors->RestoreRaycaster(owner);
}

engine::Task<> StandInGameScreens::Complete(const AreaSheetRow*, const AreaSheetRow& unlocked) {
    // the popup's own close unlocks the area, so it is celebrated once
    unlocked.Unlock();
    co_return;
}

}  // namespace tidewind
