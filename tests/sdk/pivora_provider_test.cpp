#include "sdk/providers/pivora_provider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/prefs/pref_cache.h"
#include "engine/bus/global_message_pipe.h"
#include "engine/di/container_builder.h"
#include "engine/di/lifetime_scope.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/time/frame_loop.h"
#include "platform/ads/local_ads.h"
#include "platform/analytics/local_analytics.h"
#include "services/ads/ads_module.h"
#include "services/analytics/analytics_events.h"
#include "services/analytics/analytics_module.h"
#include "services/economy/economy_module.h"

using namespace tidewind;

namespace {
struct PivoraProviderTest : testing::Test {
    std::string file =
        (std::filesystem::temp_directory_path() /
         ("tidewind_pivora_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
          ".jsonl"))
            .string();
    std::shared_ptr<engine::LifetimeScope> scope;

    void SetUp() override {
        std::filesystem::remove(file);
        platform::LocalAnalytics::SetFile(file);
        platform::LocalAds::Reset();
        platform::LocalAds::Config().DurationSeconds = 0.1f;
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
        PrefCaches::ResetCaches();
        engine::FrameLoop::Main().Reset();
        engine::ContainerBuilder b;
        engine::RegisterMessageBus(b);
        b.Register<PivoraProvider>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        b.Register<EconomyModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        b.Register<AnalyticsModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        b.Register<AdsModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        scope = b.Build();
        AnalyticsRoot::Resolver = [this]() -> engine::IObjectResolver* { return scope.get(); };
    }
    void TearDown() override {
        scope->Dispose();
        AnalyticsRoot::Resolver = nullptr;
        platform::LocalAnalytics::SetFile({});
        platform::LocalAds::Reset();
        engine::FrameLoop::Main().Reset();
        engine::PlayerPrefs::SetStore(nullptr);
        PrefCaches::ResetCaches();
        std::filesystem::remove(file);
    }
    std::vector<nlohmann::json> Lines() {
        std::vector<nlohmann::json> out;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
        return out;
    }
};

TEST_F(PivoraProviderTest, AnalyticsReachTheLocalFile) {
    auto analytics = scope->Resolve<AnalyticsModule>();
    auto economy = scope->Resolve<EconomyModule>();
    analytics->StartGame(0, {{"number_of_objectives", 4}});
    EconomyTransaction t;
    t.Placement = "shop";
    t.Item = Item::Gold;
    t.Units = 30;
    economy->Add(t);
    analytics->LiveOpsEventJoined(LiveOps::BattlePass);
    analytics->WinGame();

    auto lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["event"], "game_started");
    EXPECT_EQ(lines[0]["params"]["level"], "1");
    EXPECT_EQ(lines[0]["params"]["context"]["number_of_objectives"], 4);
    EXPECT_EQ(lines[1]["event"], "item_transaction");
    EXPECT_EQ(lines[1]["params"]["item_name"], "coins");
    EXPECT_EQ(lines[1]["params"]["balance"], 30);
    EXPECT_EQ(lines[1]["params"]["transaction_type"], "In");
    EXPECT_EQ(lines[2]["event"], "live_ops_eventjoined");
    EXPECT_EQ(lines[2]["params"]["game_coin_balance"], 30);
    EXPECT_EQ(lines[3]["params"]["game_end_reason"], "won");
}

TEST_F(PivoraProviderTest, AdsCallBackThroughTheLocalStandIn) {
    auto ads = scope->Resolve<AdsModule>();
    std::vector<bool> results;
    ads->WatchRewardedVideo("", [&](bool w) { results.push_back(w); });
    EXPECT_TRUE(results.empty());
    engine::FrameLoop::Main().Run(20);
    EXPECT_EQ(results, (std::vector<bool>{true}));

    ads->EnableNoAds();
    EXPECT_TRUE(platform::LocalAds::IsNoAds());
    EXPECT_FALSE(ads->CanShowInterstitial());
}

}  // namespace
