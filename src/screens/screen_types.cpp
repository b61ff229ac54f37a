#include "screens/screen_types.h"

#include "engine/object/component_registry.h"
#include "engine/skeletal/skeleton_graphic.h"
#include "screens/loading/bootstrap_monitor.h"
#include "screens/loading/system_monitors.h"
#include "screens/outcome/gift_box_element.h"
#include "screens/outcome/lose_monitors.h"
#include "screens/outcome/win_monitor.h"
#include "screens/overlays/highlight_monitor.h"
#include "screens/overlays/transition_monitor.h"
#include "screens/overlays/tutorial_monitor.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

void RegisterScreenTypes() {
    RegisterMonitorComponents();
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
    engine::RegisterSkeletonGraphic();
    RegisterMonitorType<WinMonitor>("WinMonitor");
    RegisterMonitorType<LoseMonitor>("LoseMonitor");
    RegisterMonitorType<ReviveMonitor>("ReviveMonitor");
    engine::ComponentRegistry::Register<WinStandartVariant>("WinStandartVariant")
        .Field("view", &StatefulView::view);
    engine::ComponentRegistry::Register<WinFireworkVariant>("WinFireworkVariant")
        .Field("view", &StatefulView::view);
    engine::ComponentRegistry::Register<LoseLifeVariant>("LoseLifeVariant")
        .Field("view", &StatefulView::view);
    engine::ComponentRegistry::Register<LosePopupVariant>("LosePopupVariant")
        .Field("view", &StatefulView::view);
    engine::ComponentRegistry::Register<ReviveMultiplePageVariant>("ReviveMultiplePageVariant")
        .Field("view", &StatefulView::view);
    engine::ComponentRegistry::Register<ReviveSinglePageVariant>("ReviveSinglePageVariant")
        .Field("view", &StatefulView::view);
    engine::ComponentRegistry::Register<GiftBoxElement>("GiftBoxElement").Field("view", &StatefulView::view);
}

}  // namespace tidewind
