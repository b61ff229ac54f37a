#include <gtest/gtest.h>

#include <map>

#include "data/remote/remote_config_module.h"
#include "engine/log/log.h"
#include "support/fake_remote_config.h"

using namespace tidewind;

namespace {
using FakeProvider = test::FakeRemoteConfig;
}  // namespace

TEST(RemoteConfigTest, DefaultsWithoutItems) {
    FakeProvider provider;
    provider.cohorts = {"a", "b"};
    RemoteConfigModule module(&provider);
    auto pace = module.GetDataClassNew<PaceConfig>();
    EXPECT_FLOAT_EQ(pace.ConveyorSpeedMultiplier, 1.1f);
    EXPECT_FLOAT_EQ(pace.BlockAnimationDurationMultiplier, 0.5f);
    EXPECT_FLOAT_EQ(pace.HoldSpeedMultiplier, 1.0f);
    EXPECT_FALSE(pace.FasterWhenConveyorFull);
    EXPECT_TRUE(pace.SlowerWhenConveyorEmpty);
    EXPECT_FALSE(pace.HoldToSpeed);
    EXPECT_FALSE(pace.SlowerWhenGiveUp);
    auto ads = module.GetDataClassNew<InterstitialAdsConfig>();
    ads.NoAdsOfferAfterInterstitialCounts.push_back(99);
    EXPECT_EQ(module.GetDataClassNew<InterstitialAdsConfig>().NoAdsOfferAfterInterstitialCounts,
              (std::vector<int>{1, 3, 10}));
    EXPECT_EQ(module.GetDataClassNew<BlockPhysicsConfig>().Type,
              BlockPhysicsConfig::PhysicsType::FreeAdaptive);
    EXPECT_EQ(module.GetDataClassNew<InterstitialAdsConfig>().StartLevelToShowAds, 19);
    EXPECT_EQ(module.GetActiveCohortNames().size(), 2u);
    EXPECT_FLOAT_EQ(RemoteConfigModule(nullptr).GetDataClassNew<PaceConfig>().ConveyorSpeedMultiplier, 1.1f);
}

TEST(RemoteConfigTest, ItemsFillFieldsAndBadItemsKeepDefaults) {
    FakeProvider provider;
    provider.items["PaceConfig"] =
        R"({"ConveyorSpeedMultiplier": 2, "HoldToSpeed": true, "HoldSpeedMultiplier": "x"})";
    provider.items["BlockPhysicsConfig"] = R"({"Type": 4})";
    provider.items["LoseConfig"] = "not json";
    provider.items["DataContainerConfig"] = R"({"Paths": ["One"]})";
    RemoteConfigModule module(&provider);
    auto pace = module.GetDataClassNew<PaceConfig>();
    EXPECT_FLOAT_EQ(pace.ConveyorSpeedMultiplier, 2.0f);
    EXPECT_TRUE(pace.HoldToSpeed);
    EXPECT_FLOAT_EQ(pace.HoldSpeedMultiplier, 1.0f);
    EXPECT_EQ(module.GetDataClassNew<BlockPhysicsConfig>().Type, BlockPhysicsConfig::PhysicsType::SandLoop);
    EXPECT_EQ(module.GetDataClassNew<DataContainerConfig>().Paths, std::vector<std::string>{"One"});
    engine::LogCapture log;
    EXPECT_FALSE(module.GetDataClassNew<LoseConfig>().FailOnFull);
    EXPECT_TRUE(log.Contains("[RemoteConfig] LoseConfig is not a JSON object"));
}
