/*
 * Passes the main menu's requests on to the home monitors, looking each one up in the registry at
 * the moment of the call, and registers the monitor types by name. A request whose monitor is not
 * there does nothing, except completing an area, which then unlocks it directly.
 */
#include "screens/home/home_screens.h"

#include "data/sheets/progression_sheets.h"
#include "engine/di/object_resolver.h"
#include "screens/home/home_monitor.h"
#include "screens/home/home_navigation_monitor.h"
#include "screens/liveops/live_ops_monitor.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

// Null when no Monitors can be resolved; each caller tests for it before use.
Monitors* HomeScreens::Registry() const {
    return _resolver.TryResolve<Monitors>().get();
}

void HomeScreens::ShowHomeNavigation() {
    if (auto* m = Registry()) m->Activate<HomeNavigationMonitor>();
}

void HomeScreens::DisableNavigation() {
    if (auto* nav = Registry() ? Registry()->TryGet<HomeNavigationMonitor>() : nullptr) nav->DisableNavigation();
}

void HomeScreens::RestoreNavigation() {
    if (auto* nav = Registry() ? Registry()->TryGet<HomeNavigationMonitor>() : nullptr) nav->RestoreNavigation();
}

void HomeScreens::UpdateArea() {
    if (auto* home = Registry() ? Registry()->TryGet<HomeMonitor>() : nullptr) home->UpdateArea();
}

void HomeScreens::PlayAreaAnimation() {
    if (auto* home = Registry() ? Registry()->TryGet<HomeMonitor>() : nullptr) home->PlayAreaAnimation();
}

engine::Task<> HomeScreens::Complete(const AreaSheetRow* previous, const AreaSheetRow& unlocked) {
    auto* popup = Registry() ? Registry()->TryGet<AreaCompletedMonitor>() : nullptr;
    if (!popup) {
        // without the popup the area still opens, once
        unlocked.Unlock();
        co_return;
    }
    // The returned task is kept in this coroutine's frame until it ends, so the caller resumes
    // only after the popup has closed or is gone.
    auto shown = popup->Complete(previous, unlocked);
    co_await shown;
}

void RegisterHomeScreenTypes() {
    // The first name stands for the whole list, so a second call adds nothing. It must stay among
    // the names registered below, or this check would not stop a repeat.
    if (engine::ComponentRegistry::Find("HomeNavigationMonitor")) return;
    RegisterMonitorType<HomeNavigationMonitor>("HomeNavigationMonitor");
    RegisterMonitorType<HomeMonitor>("HomeMonitor");
    RegisterMonitorType<RankingMonitor>("RankingMonitor");
    RegisterMonitorType<TeamsMonitor>("TeamsMonitor");
    RegisterMonitorType<AreasMonitor>("AreasMonitor");
    RegisterMonitorType<EmptyPageMonitor>("EmptyPageMonitor");
    RegisterMonitorType<AreaCompletedMonitor>("AreaCompletedMonitor");
    RegisterMonitorType<ProfileEditMonitor>("ProfileEditMonitor");
    RegisterMonitorType<LiveOpsMonitor>("LiveOpsMonitor");
    RegisterMonitorType<LiveOpsUnavailableMonitor>("LiveOpsUnavailableMonitor");
}

}  // namespace tidewind
