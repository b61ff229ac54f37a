#pragma once
#include "core/bootstrap/installer_base.h"
#include "engine/di/container_builder.h"
#include "liveops/framework/live_ops_base.h"
// home actions, daily rewards, offers and coin rush
#include "liveops/coinrush/coin_rush.h"
#include "liveops/dailyrewards/daily_rewards.h"
#include "liveops/deeplink/live_ops_deep_link.h"
#include "liveops/homeactions/collect_items.h"
#include "liveops/homeactions/home_return_offer.h"
#include "liveops/homeactions/lava_quest_join_offer.h"
#include "liveops/homeactions/notification_reward.h"
#include "liveops/homeactions/welcome_back_offer.h"
#include "liveops/offers/offers.h"
// battle pass, collection bar, streak tower and weekly missions
#include "liveops/battlepass/battle_pass.h"
#include "liveops/collectionbar/collection_bar.h"
#include "liveops/framework/live_ops_base.h"
#include "liveops/streaktower/streak_tower.h"
#include "liveops/weeklymissions/weekly_missions.h"
// lava quest, garage sale and London trip
#include "liveops/ladders/ladder_events.h"
#include "liveops/lavaquest/lava_quest.h"

namespace tidewind {

// The live-ops events in their priority order; the events arrive with their features.
using LiveOpsEvents = engine::TypeList<
    // home actions, daily rewards, offers and coin rush
    LiveOpsDeepLink, NotificationReward, DailyGoldGift, DailyRewards, WelcomeBackOffer, CoinRush, NoAdsOffer,
    PiggyBank, ParisOffer, LavaQuestJoinOffer, CollectItems, ChooseOne, StarterBundleOffer, HomeReturnOffer,
    // battle pass, collection bar, streak tower and weekly missions
    CollectionBar, StreakTower, WeeklyMissions, BattlePass,
    // lava quest, garage sale and London trip
    LavaQuest, GarageSale, LondonTrip>;

// Registers every live-ops event as itself, as LiveOpsBase and as its interfaces.
class LiveOpsInstaller : public InstallerBase {
public:
    void Install(engine::ContainerBuilder& builder) override { Register(builder, LiveOpsEvents{}); }
    const char* Name() const override { return "LiveOpsInstaller"; }

private:
    template <class... T>
    static void Register(engine::ContainerBuilder& builder, engine::TypeList<T...>) {
        (builder.Register<T>(engine::Lifetime::Singleton)
             .AsSelf()
             .template As<LiveOpsBase>()
             .AsImplementedInterfaces(),
         ...);
        (void)builder;
    }
};

}  // namespace tidewind
