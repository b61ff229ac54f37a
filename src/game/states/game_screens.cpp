/*
 * Passes the game states' requests on to the screen layer, looking the screen registry up on each
 * call. When the registry or the wanted screen is missing, input and mask calls do nothing, while
 * the give-up flow answers true, which counts as giving up.
 */
#include "game/states/game_screens.h"

#include "engine/di/object_resolver.h"
#include "screens/level/playing_monitor.h"
#include "screens/overlays/highlight_monitor.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

engine::Task<bool> GameScreens::StartGiveUpFlow() {
    auto monitors = _resolver.TryResolve<Monitors>();
    auto* hud = monitors ? monitors->TryGet<PlayingMonitor>() : nullptr;
    if (!hud) co_return true;  // no HUD to offer anything: the level is given up
    bool result = co_await hud->StartGiveUpFlow();
    co_return result;
}

void GameScreens::DisableRaycaster(const void* owner) {
    if (auto monitors = _resolver.TryResolve<Monitors>()) monitors->DisableRaycaster(owner);
}

void GameScreens::RestoreRaycaster(const void* owner) {
    if (auto monitors = _resolver.TryResolve<Monitors>()) monitors->RestoreRaycaster(owner);
}

namespace {
// The raw pointer outlives the local shared pointer, so use it at once and do not store it.
HighlightMonitor* Highlight(engine::IObjectResolver& resolver) {
    auto monitors = resolver.TryResolve<Monitors>();
    return monitors ? monitors->TryGet<HighlightMonitor>() : nullptr;
}
}  // namespace

void GameScreens::ShowMask(float alpha) {
    if (auto* highlight = Highlight(_resolver)) highlight->ShowMask(alpha);
}

void GameScreens::HideMask() {
    if (auto* highlight = Highlight(_resolver)) highlight->HideMask();
}

}  // namespace tidewind
