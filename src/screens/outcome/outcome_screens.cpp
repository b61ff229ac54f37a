/*
 * Turns requests for the end-of-level screens into activations on the screen layer, resolved anew
 * on each call, so that showing a screen without a layer does nothing and results set then stay in
 * a copy held here.
 */
#include "screens/outcome/outcome_screens.h"

#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "screens/outcome/lose_monitors.h"
#include "screens/outcome/win_monitor.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

Monitors* OutcomeScreens::Layer() const {
    auto monitors = _resolver.TryResolve<Monitors>();
    return monitors.get();
}

void OutcomeScreens::ShowRevive() {
    if (auto* layer = Layer()) layer->Activate<ReviveMonitor>();
}

void OutcomeScreens::ShowLose() {
    if (auto* layer = Layer()) layer->Activate<LoseMonitor>();
}

void OutcomeScreens::SetResults(const WinResultArgs& args) {
    auto* layer = Layer();
    auto* win = layer ? layer->TryGet<WinMonitor>() : nullptr;
    if (win) {
        win->SetResults(args);
        return;
    }
    // Reached when there is no layer or no win screen in it; the return above keeps both stores
    // from being written.
    _results = args;
    if (args.Rewards) KeepShownWinRewards(*args.Rewards);
}

const WinResultArgs& OutcomeScreens::Results() const {
    auto* layer = Layer();
    auto* win = layer ? layer->TryGet<WinMonitor>() : nullptr;
    return win ? win->Results() : _results;
}

void OutcomeScreens::ShowWin() {
    if (auto* layer = Layer()) layer->Activate<WinMonitor>();
}

}  // namespace tidewind
