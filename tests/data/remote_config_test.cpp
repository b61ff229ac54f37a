/*
 * Drives the remote config module with a fake provider whose items are JSON strings keyed by
 * record name. Each request returns a record that starts from its defaults and takes over the
 * fields that parse and lie in range, so one bad field does not spoil the others. Rejected fields
 * are logged once however often a record is read. That memory outlives a module, so the test that
 * counts lines resets it first.
 */
#include <gtest/gtest.h>

#include <map>

#include "data/remote/remote_config_module.h"
#include "engine/log/log.h"
#include "engine/log/log_text.h"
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
    // Changes the returned copy only; the next request must still yield 1, 3, 10.
    ads.NoAdsOfferAfterInterstitialCounts.push_back(99);
    EXPECT_EQ(module.GetDataClassNew<InterstitialAdsConfig>().NoAdsOfferAfterInterstitialCounts,
              (std::vector<int>{1, 3, 10}));
    EXPECT_EQ(module.GetDataClassNew<BlockPhysicsConfig>().Type,
              BlockPhysicsConfig::PhysicsType::FreeAdaptive);
    EXPECT_EQ(module.GetDataClassNew<InterstitialAdsConfig>().StartLevelToShowAds, 19);
    EXPECT_EQ(module.GetActiveCohortNames().size(), 2u);
    // A module without a provider still hands out defaults.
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
    // The text "x" is refused for this field alone, while its two neighbours in the same item are
    // applied.
    EXPECT_FLOAT_EQ(pace.HoldSpeedMultiplier, 1.0f);
    EXPECT_EQ(module.GetDataClassNew<BlockPhysicsConfig>().Type, BlockPhysicsConfig::PhysicsType::SandLoop);
    EXPECT_EQ(module.GetDataClassNew<DataContainerConfig>().Paths, std::vector<std::string>{"One"});
    engine::LogCapture log;
    EXPECT_FALSE(module.GetDataClassNew<LoseConfig>().FailOnFull);
    EXPECT_TRUE(log.Contains("[RemoteConfig] LoseConfig is not a JSON object"));
}

TEST(RemoteConfigTest, OutOfRangeAndWrongTypedFieldsKeepDefaultsWithOneLineEach) {
    engine::LogOnce::Reset();
    struct Case {
        std::string item;
        float speed, animation;
    } cases[] = {
        {R"({"ConveyorSpeedMultiplier": 0, "BlockAnimationDurationMultiplier": 1e300})", 1.1f, 0.5f},
        {R"({"ConveyorSpeedMultiplier": -2, "BlockAnimationDurationMultiplier": 1e-30})", 1.1f, 0.5f},
        {R"({"ConveyorSpeedMultiplier": 1e400, "BlockAnimationDurationMultiplier": "fast"})", 1.1f, 0.5f},
        {R"({"ConveyorSpeedMultiplier": 3, "BlockAnimationDurationMultiplier": 2})", 3, 2},
    };
    for (const auto& c : cases) {
        FakeProvider provider;
        provider.items["PaceConfig"] = c.item;
        auto pace = RemoteConfigModule(&provider).GetDataClassNew<PaceConfig>();
        EXPECT_FLOAT_EQ(pace.ConveyorSpeedMultiplier, c.speed) << c.item;
        EXPECT_FLOAT_EQ(pace.BlockAnimationDurationMultiplier, c.animation) << c.item;
    }

    // The loop above has already reported ConveyorSpeedMultiplier. Without a reset that line could
    // be held back and missing from the counts below.
    engine::LogOnce::Reset();
    FakeProvider provider;
    provider.items["PaceConfig"] =
        R"({"ConveyorSpeedMultiplier": 0, "HoldToSpeed": 1, "SpeedMultiplier": "fast"})";
    // 4294967317 is 2^32 + 21, so cutting it to 32 bits would give a believable 21 instead of the
    // default 19. In the list, the single 2.5 rejects the whole array, not just that element.
    provider.items["InterstitialAdsConfig"] =
        R"({"StartLevelToShowAds": 4294967317, "AdStartDelaySinceInstall": -1,
            "NoAdsOfferAfterInterstitialCounts": [1, 2.5], "ShowAdBreak": true})";
    // This is 2^64 - 1, which would turn into -1 if it were forced into a signed integer.
    provider.items["RewardedAdsConfig"] =
        R"({"ReviveStartLevel": 18446744073709551615, "BoosterStartLevel": 3})";
    provider.items["BlockPhysicsConfig"] = R"({"Type": 99, "Sphere": true})";
    provider.items["LevelFunnelConfig"] = "{\"Name\": \"" + std::string(5000, 'n') + "\"}";
    // Nests 100000 arrays, deep enough to exhaust the stack of a parser that recurses without a
    // limit. It must end as an ordinary "not a JSON object" line.
    provider.items["LoseConfig"] = std::string(100000, '[') + std::string(100000, ']');
    RemoteConfigModule module(&provider);
    engine::LogCapture log;
    for (int read = 0; read < 3; ++read) {  // every system asks for its record: still one line a field
        auto pace = module.GetDataClassNew<PaceConfig>();
        EXPECT_FLOAT_EQ(pace.ConveyorSpeedMultiplier, 1.1f);
        EXPECT_FALSE(pace.HoldToSpeed);
        auto ads = module.GetDataClassNew<InterstitialAdsConfig>();
        EXPECT_EQ(ads.StartLevelToShowAds, 19);
        EXPECT_FLOAT_EQ(ads.AdStartDelaySinceInstall, 21600);
        EXPECT_EQ(ads.NoAdsOfferAfterInterstitialCounts, (std::vector<int>{1, 3, 10}));
        EXPECT_TRUE(ads.ShowAdBreak);
        auto rewarded = module.GetDataClassNew<RewardedAdsConfig>();
        EXPECT_EQ(rewarded.ReviveStartLevel, 0);
        EXPECT_EQ(rewarded.BoosterStartLevel, 3);
        auto physics = module.GetDataClassNew<BlockPhysicsConfig>();
        EXPECT_EQ(physics.Type, BlockPhysicsConfig::PhysicsType::FreeAdaptive);
        EXPECT_TRUE(physics.Sphere);
        EXPECT_EQ(module.GetDataClassNew<LevelFunnelConfig>().Name, LevelFunnelConfig{}.Name);
        EXPECT_FALSE(module.GetDataClassNew<LoseConfig>().FailOnFull);
    }
    const char* fields[] = {"PaceConfig.ConveyorSpeedMultiplier",
                            "PaceConfig.HoldToSpeed",
                            "InterstitialAdsConfig.StartLevelToShowAds",
                            "InterstitialAdsConfig.AdStartDelaySinceInstall",
                            "InterstitialAdsConfig.NoAdsOfferAfterInterstitialCounts",
                            "RewardedAdsConfig.ReviveStartLevel",
                            "BlockPhysicsConfig.Type",
                            "LevelFunnelConfig.Name",
                            "LoseConfig is not a JSON object",
                            "PaceConfig has no field \"SpeedMultiplier\""};
    for (const char* field : fields)
        EXPECT_EQ(log.Count(std::string("[RemoteConfig] ") + field), 1u) << field;
    // Six records read three times still give ten lines. Comparing the total also catches messages
    // that the list does not name.
    EXPECT_EQ(log.Entries().size(), std::size(fields));
    // The refused Name has 5000 characters, so a message must not quote a value in full.
    for (const auto& e : log.Entries()) EXPECT_LT(e.text.size(), 300u) << e.text;
    // Leaves no remembered lines that could silence messages in later tests.
    engine::LogOnce::Reset();
}
