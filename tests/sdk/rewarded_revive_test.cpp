#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "engine/log/log.h"
#include "gameplay/outcome/outcome_messages.h"
#include "platform/adnetwork/ad_network_plugin.h"
#include "sdk/qev/qev_callbacks.h"
#include "sdk/qev/qev_signals.h"
#include "sdk_fixture.h"
#include "services/ads/ads_module.h"
#include "services/analytics/analytics_module.h"
#include "services/economy/economy_module.h"

using namespace tidewind;

namespace {
struct RewardedReviveTest : test::SdkFixture {};

// The whole road of a rewarded revive, headless: the game asks the ads module, the SDK asks the ad
// network, the plugin answers on its own thread, the main thread hears the end and revives.
TEST_F(RewardedReviveTest, TheRewardCrossesFromThePluginThreadToTheMainThread) {
    engine::LogCapture log;
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    qev::AdNetworkStartup::Install();
    InitSdk();  // the ad network starts with the SDK
    ASSERT_TRUE(qev::QevEventExecutor::Exists());

    engine::ContainerBuilder b;
    engine::RegisterMessageBus(b);
    b.Register<PivoraProvider>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
    b.Register<EconomyModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
    b.Register<AnalyticsModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
    b.Register<AdsModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
    auto scope = b.Build();
    auto bus = scope->Resolve<engine::MessageBus>();
    auto main = std::this_thread::get_id();
    std::vector<ReviveMessage> revived;
    auto sub = bus->Subscribe<ReviveMessage>([&](const ReviveMessage& m) {
        EXPECT_EQ(std::this_thread::get_id(), main);
        revived.push_back(m);
    });

    bool onMain = false;
    scope->Resolve<AdsModule>()->WatchRewardedVideo("revive_1", [&](bool watched) {
        onMain = std::this_thread::get_id() == main;
        if (watched) bus->GetPublisher<ReviveMessage>().Publish({LoseReason::ConveyorFull, true});
    });
    engine::FrameLoop::Main().Run(120);

    ASSERT_EQ(revived.size(), 1u);
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(revived[0].RewardedVideo);

    // The analytics file: the request, the network's events and where they arrived, the end.
    std::ifstream in(analyticsFile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        auto j = nlohmann::json::parse(line);
        std::string text = j["event"].get<std::string>();
        if (j["params"].contains("thread"))
            text += ":" + j["params"]["event"].get<std::string>() + "@" +
                    j["params"]["thread"].get<std::string>();
        lines.push_back(text);
    }
    // The impression's line is written when the main thread next runs the SDK's queue, so it may
    // land on either side of the hide.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines.front(), "rewarded_video_requested");
    EXPECT_EQ(lines.back(), "rewarded_video_completed");
    std::vector<std::string> middle(lines.begin() + 1, lines.end() - 1);
    std::sort(middle.begin(), middle.end());
    EXPECT_EQ(middle, (std::vector<std::string>{
                          "ad_network_event:displayed@main", "ad_network_event:hidden_rewarded@main",
                          "ad_network_event:impression@background", "ad_network_event:loaded@main"}));
    // The log: the same road, thread by thread.
    EXPECT_TRUE(log.Contains("[PublisherSdk] Rewarded video requested at revive_1"));
    EXPECT_TRUE(log.Contains("[QevMediation] Rewarded ad impression qev-1 on the plugin thread"));
    EXPECT_TRUE(log.Contains("[QevMediation] Rewarded ad hidden with reward qev-1 on the main thread"));
    EXPECT_TRUE(log.Contains(
        "[PivoraProvider] Rewarded video at revive_1 watched: the game hears it on the main thread"));

    // The plugin was asked through the bridge and heard the signals after the load request and load.
    auto names = platform::AdNetworkPlugin::Instance().CallNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "LoadRewardedAd"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "ShowRewardedAd"), names.end());
    auto last = nlohmann::json::parse(qev::QevPublisherSignals::GetLastCollectedSignals().value());
    EXPECT_EQ(last["count_req"], 1);
    EXPECT_EQ(last["rv_load_index"], 2);
    scope->Dispose();
}

}  // namespace
