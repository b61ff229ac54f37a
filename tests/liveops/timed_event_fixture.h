#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "data/sheet_test_support.h"
#include "engine/datetime/date_time_offset.h"
#include "liveops/framework/live_ops_base.h"
#include "liveops/scheduler/live_ops_module.h"
#include "services/ads/ads_module.h"
#include "services/analytics/analytics_module.h"
#include "services/economy/economy_module.h"
#include "services/economy_fixture.h"
#include "services/lives/life_module.h"
#include "services/purchasing/fulfill_purchase_handler.h"
#include "support/fake_remote_config.h"

namespace tidewind::test {

// One timed event over the shipped sheets (some replaced by the test), with the economy, the
// purchase fulfilment and the scheduler on a clock the test drives.
template <class Event>
struct TimedEventTest : ServicesTest {
    std::shared_ptr<SheetContainer> sheets;
    std::shared_ptr<EconomyModule> economy;
    std::shared_ptr<LiveOpsModule> liveOps;
    std::shared_ptr<Event> event;
    // Remote items the event reads as it starts ("StreakTowerConfig": {"Active": true}).
    std::shared_ptr<FakeRemoteConfig> remote = std::make_shared<FakeRemoteConfig>();
    engine::DateTimeOffset now = engine::DateTimeOffset(2026, 3, 2, 10, 0, 0, engine::TimeSpan());

    // Sheets by resource path ("Sheets/Local/StreakTower") replaced for this test.
    void Start(std::map<std::string, std::optional<std::string>> patches = {}) {
        sheets = Bake(PatchedResources(std::move(patches)));
        ASSERT_TRUE(sheets);
        Build([&](engine::ContainerBuilder& b) {
            b.RegisterInstance(sheets).AsSelf();
            b.RegisterInstance(remote).template As<IRemoteConfigProvider>();
            b.Register<RemoteConfigModule>(engine::Lifetime::Singleton).AsSelf();
            b.Register<EconomyModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
            b.Register<AdsModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
            b.Register<LifeModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
            b.Register<AnalyticsModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
            b.Register<FulfillPurchaseHandler>(engine::Lifetime::Singleton).AsSelf();
            b.Register<LiveOpsModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
            b.Register<Event>(engine::Lifetime::Singleton)
                .AsSelf()
                .template As<LiveOpsBase>()
                .AsImplementedInterfaces();
        });
        economy = Get<EconomyModule>();
        liveOps = Get<LiveOpsModule>();
        liveOps->SetClock([this] { return now; });
        event = Get<Event>();
    }
    const LiveOpsSheetRow& Row() { return *sheets->LiveOps->Find(event->Type()); }
    // Opens the event's window now (the slot rules are the scheduler's own tests').
    void Join() {
        auto& row = Row();
        row.RefreshTimestampUtc.Set(now.AddMinutes(row.RefreshMinutes));
        row.JoinTimestampUtc.Set(now);
        row.JoinCount.Set(row.JoinCount.Value() + 1);
    }
    void Leave() { Row().RefreshTimestampUtc.DeleteValue(); }
    int Amount(Item item) { return economy->GetAmount(item); }
    // A balance as the economy's Set leaves it (no add or consume message).
    void SetBalance(Item item, int units) {
        EconomyTransaction t;
        t.Item = item;
        t.Units = units;
        economy->Set(t);
    }
};

}  // namespace tidewind::test
