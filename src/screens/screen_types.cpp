/*
 * Fills the component registry with the game's screen types, tying each class to a string key and,
 * for some, named fields to member pointers. One call to RegisterScreenTypes does it all, partly
 * through helpers that register groups of their own. A class left out of both cannot be found in
 * the registry by name.
 */
#include "screens/screen_types.h"

#include "engine/object/component_registry.h"
#include "screens/home/home_screens.h"
#include "screens/level/booster_bar.h"
#include "screens/level/level_popups.h"
#include "screens/level/playing_monitor.h"
#include "screens/level/conveyor_view_element.h"
#include "screens/loading/bootstrap_monitor.h"
#include "screens/loading/system_monitors.h"
#include "screens/overlays/hand_monitor.h"
#include "screens/meta/rate_us_monitor.h"
#include "screens/meta/settings_page_monitor.h"
#include "screens/meta/support_monitor.h"
#include "engine/skeletal/skeleton_graphic.h"
#include "screens/loading/bootstrap_monitor.h"
#include "screens/loading/system_monitors.h"
#include "screens/outcome/gift_box_element.h"
#include "screens/outcome/lose_monitors.h"
#include "screens/outcome/win_monitor.h"
#include "screens/overlays/highlight_monitor.h"
#include "screens/overlays/transition_monitor.h"
#include "screens/overlays/tutorial_monitor.h"
#include "screens/tutorial/level_tutorials.h"
#include "screens/rewards/economy_monitor.h"
#include "screens/rewards/fulfill_reward_monitor.h"
#include "screens/rewards/reward_claim_monitor.h"
#include "screens/shop/shop_monitor.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

void RegisterScreenTypes() {
    // These three calls stand before the guard, so they run on each call of this function, while
    // everything after it runs only until TransitionMonitor is known.
    RegisterMonitorComponents();
    RegisterTutorialScreenTypes();
    RegisterLevelCounterComponents();
    // TransitionMonitor stands for the whole list below. Registering it anywhere else beforehand
    // would make this return early and leave the other screens unregistered.
    if (engine::ComponentRegistry::Find("TransitionMonitor")) return;
    // The field names are strings matched to members by hand: renaming a member does not rename
    // its key, and data that uses the old key depends on it staying the same.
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
    // known to every build's templates; only a build with the developer tools creates it
    RegisterMonitorType<HandMonitor>("HandMonitor");
    RegisterMonitorType<EconomyMonitor>("EconomyMonitor");
    RegisterMonitorType<FulfillRewardMonitor>("FulfillRewardMonitor");
    RegisterMonitorType<RewardClaimMonitor>("RewardClaimMonitor");
    RegisterMonitorType<SettingsPageMonitor>("SettingsPageMonitor")
        .Field("TermsUrl", &SettingsPageMonitor::TermsUrl);
    // The key is URL in capitals, unlike TermsUrl above; each has to be written exactly as
    // registered.
    RegisterMonitorType<SupportMonitor>("SupportMonitor").Field("URL", &SupportMonitor::URL);
    RegisterMonitorType<RateUsMonitor>("RateUsMonitor");
    RegisterMonitorType<ShopMonitor>("ShopMonitor");
    // Sits behind the guard, so the home screens are registered in the same single pass as the
    // rest.
    RegisterHomeScreenTypes();
    RegisterMonitorType<PlayingMonitor>("PlayingMonitor");
    RegisterMonitorType<BoosterBuyMonitor>("BoosterBuyMonitor");
    RegisterMonitorType<SettingsPopupMonitor>("SettingsPopupMonitor");
    RegisterMonitorType<LevelExitMonitor>("LevelExitMonitor");
    RegisterMonitorType<RefillLivesMonitor>("RefillLivesMonitor");
    // Registered with the component registry directly instead of through RegisterMonitorType. The
    // view field is the one declared in StatefulView, which the containers and variants below
    // share.
    engine::ComponentRegistry::Register<BoosterContainer>("BoosterContainer")
        .Field("view", &StatefulView::view);
    engine::ComponentRegistry::Register<HeartContainer>("HeartContainer").Field("view", &StatefulView::view);
    engine::RegisterSkeletonGraphic();
    RegisterMonitorType<WinMonitor>("WinMonitor");
    RegisterMonitorType<LoseMonitor>("LoseMonitor");
    RegisterMonitorType<ReviveMonitor>("ReviveMonitor");
    // Class and key share this spelling; a lookup with any other spelling would not find the type.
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
