#include "screens/screen_types.h"

#include "engine/object/component_registry.h"
#include "screens/level/conveyor_view_element.h"
#include "screens/loading/bootstrap_monitor.h"
#include "screens/loading/system_monitors.h"
#include "screens/overlays/highlight_monitor.h"
#include "screens/overlays/transition_monitor.h"
#include "screens/overlays/tutorial_monitor.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

void RegisterScreenTypes() {
    RegisterMonitorComponents();
    RegisterLevelCounterComponents();
    if (engine::ComponentRegistry::Find("TransitionMonitor")) return;
    RegisterMonitorType<TransitionMonitor>("TransitionMonitor")
        .Field("FadeDuration", &TransitionMonitor::FadeDuration)
        .Field("EffectDuration", &TransitionMonitor::EffectDuration)
        .Field("Delay", &TransitionMonitor::Delay);
    RegisterMonitorType<HighlightMonitor>("HighlightMonitor");
    RegisterMonitorType<TutorialMonitor>("TutorialMonitor");
    RegisterMonitorType<BootstrapMonitor>("BootstrapMonitor");
    RegisterMonitorType<AssetLoadingMonitor>("AssetLoadingMonitor");
    RegisterMonitorType<AdBreakMonitor>("AdBreakMonitor");
    RegisterMonitorType<FakeAdMonitor>("FakeAdMonitor");
}

}  // namespace tidewind
