/*
 * Drives the shared ad plugin through its bridge calls and checks the events it sends back and the
 * record of calls it keeps. The fixture installs a callback that stores each event's name with the
 * thread that delivered it, so the callback and the test body share one vector behind a mutex.
 * Events arrive asynchronously, so a test waits for the plugin to go idle before it judges what
 * was delivered. The plugin is a singleton that outlives the fixture, which is why it is reset on
 * both sides of each test.
 */
#include "platform/adnetwork/ad_network_plugin.h"

#include <gtest/gtest.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

using namespace tidewind;
using platform::AdNetworkPlugin;

namespace {
struct AdNetworkPluginTest : testing::Test {
    AdNetworkPlugin& plugin = AdNetworkPlugin::Instance();
    // Guards events, which the callback fills on the plugin's thread while the test body may read
    // it.
    std::mutex mutex;
    std::vector<std::pair<std::string, std::thread::id>> events;
    void SetUp() override {
        plugin.Reset();
        // The callback holds a pointer to this fixture, so it must not run once the fixture is
        // gone; TearDown resets the plugin while the members still exist.
        plugin.SetEventCallback([this](const std::string& json) {
            std::lock_guard lock(mutex);
            events.emplace_back(nlohmann::json::parse(json)["name"].get<std::string>(),
                                std::this_thread::get_id());
        });
    }
    void TearDown() override { plugin.Reset(); }
    // Copies the names under the lock so callers can compare them without holding it. std::mutex
    // is not recursive, so a caller that already holds the lock must not call this.
    std::vector<std::string> Names() {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (auto& e : events) out.push_back(e.first);
        return out;
    }
};

TEST_F(AdNetworkPluginTest, AnswersLoadsAndShowsOnItsOwnThreadInOrder) {
    plugin.Initialize(1);
    plugin.LoadRewardedAd();
    EXPECT_TRUE(plugin.IsRewardedAdReady());
    plugin.ShowRewardedAd();
    plugin.Deliver(R"({"name":"scripted"})");
    // Without this wait the comparison could run before the last event had been delivered.
    ASSERT_TRUE(plugin.WaitIdle());
    // Initialize and the load give one event each and the show gives three, so the scripted event,
    // delivered last, must come sixth.
    EXPECT_EQ(Names(), (std::vector<std::string>{"OnSdkInitializedEvent", "OnRewardedAdLoadedEvent",
                                                 "OnRewardedAdDisplayedEvent", "OnRewardedAdImpressionEvent",
                                                 "OnRewardedAdHiddenEvent", "scripted"}));
    std::lock_guard lock(mutex);
    for (auto& e : events) EXPECT_NE(e.second, std::this_thread::get_id());
}

TEST_F(AdNetworkPluginTest, RecordsEveryBridgeCallAndKeepsTheSignals) {
    plugin.Initialize(1);
    plugin.IsInitialized();
    plugin.SetHasUserConsent(true);
    plugin.SetDoNotSell(false);
    plugin.SetDebugModeEnabled(true);
    plugin.SetSdkParameter("k", "v");
    plugin.SetPublisherSignal("a", "b");
    plugin.SetPublisherSignals(R"({"engine_version":"x"})");
    plugin.SetTestAdsEnabled(true);
    EXPECT_NE(plugin.LogSdkDebugInfo().find("testAds=true"), std::string::npos);
    plugin.LoadInterstitial();
    plugin.IsInterstitialReady();
    plugin.ShowInterstitial();
    plugin.LoadRewardedAd();
    plugin.IsRewardedAdReady();
    plugin.ShowRewardedAd();
    // The whole list is compared, so a query such as IsInitialized must leave an entry just as a
    // command does, and one entry too many fails as well.
    EXPECT_EQ(plugin.CallNames(),
              (std::vector<std::string>{"Initialize", "IsInitialized", "SetHasUserConsent", "SetDoNotSell",
                                        "SetDebugModeEnabled", "SetSdkParameter", "SetPublisherSignal",
                                        "SetPublisherSignals", "SetTestAdsEnabled", "LogSdkDebugInfo",
                                        "LoadInterstitial", "IsInterstitialReady", "ShowInterstitial",
                                        "LoadRewardedAd", "IsRewardedAdReady", "ShowRewardedAd"}));
    EXPECT_EQ(plugin.SignalsReceived(), std::vector<std::string>{R"({"engine_version":"x"})"});
    EXPECT_EQ(plugin.SdkParameters().at(0), (std::pair<std::string, std::string>{"k", "v"}));
}

TEST_F(AdNetworkPluginTest, AThrowingCallbackDoesNotStopThePlugin) {
    // Replaces the recording callback of the fixture. An exception that leaves a std::thread's
    // function ends the process, so the plugin has to catch this one itself.
    plugin.SetEventCallback([](const std::string&) { throw std::runtime_error("managed side"); });
    plugin.Deliver("{}");
    // The second delivery checks that the plugin still works through its queue after the first
    // throw.
    plugin.Deliver("{}");
    EXPECT_TRUE(plugin.WaitIdle());
}

}  // namespace
