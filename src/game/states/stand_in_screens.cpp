#include "game/states/stand_in_screens.h"

#include "core/states/game_machine.h"
#include "data/sheets/progression_sheets.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

engine::Task<bool> StandInGameScreens::StartGiveUpFlow() {
    // no booster bar yet, so the give-up panel never applies
    co_return true;
}

engine::Task<> StandInGameScreens::Answer(std::string from, std::string next, float seconds) {
    co_await engine::Delay(seconds, true);
    auto machine = _resolver.Resolve<GameMachine>();
    if (machine->IsInState(from)) machine->RequestStateChange(next);
}

void StandInGameScreens::ShowHomeNavigation() {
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
