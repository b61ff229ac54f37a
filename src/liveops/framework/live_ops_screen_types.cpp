/*
 * Registers the sub-screen classes under the names their templates use. A name has to stay the
 * same as in the template, even if the class is renamed.
 */
#include "liveops/framework/live_ops_screen_types.h"

#include "engine/object/component_registry.h"
// home actions, daily rewards, offers and coin rush
#include "liveops/coinrush/coin_rush_sub_monitor.h"
#include "liveops/dailyrewards/daily_rewards_sub_monitor.h"
#include "liveops/offers/offer_sub_monitors.h"

namespace tidewind {

void RegisterLiveOpsScreenTypes() {
    using engine::ComponentRegistry;
    // home actions, daily rewards, offers and coin rush
    if (!ComponentRegistry::Find("DailyRewardsSubMonitor")) {
        // This first name stands for the whole group: once it is registered, a repeated call skips
        // all six registrations. It must therefore stay in this block.
        ComponentRegistry::Register<DailyRewardsSubMonitor>("DailyRewardsSubMonitor");
        ComponentRegistry::Register<ChooseOneSubMonitor>("ChooseOneSubMonitor");
        ComponentRegistry::Register<SingleProductOfferSubMonitor>("SingleProductOfferSubMonitor")
            .Field("StoreProductId", &SingleProductOfferSubMonitor::StoreProductId)
            .Field("AnalyticsPlacement", &SingleProductOfferSubMonitor::AnalyticsPlacement);
        ComponentRegistry::Register<NoAdsOfferSubMonitor>("NoAdsOfferSubMonitor");
        ComponentRegistry::Register<PiggyBankSubMonitor>("PiggyBankSubMonitor");
        ComponentRegistry::Register<CoinRushSubMonitor>("CoinRushSubMonitor");
    }
}

}  // namespace tidewind
