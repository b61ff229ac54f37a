#include "platform/sdk/publisher_sdk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "engine/log/log.h"
#include "engine/time/frame_loop.h"

using namespace tidewind;

namespace {
std::string WriteTemp(const std::string& text) {
    // ctest runs each case in its own process at once: one file per case
    std::string path = testing::TempDir() + "remote_config_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + ".json";
    std::ofstream(path) << text;
    return path;
}
}  // namespace

TEST(PublisherSdkTest, ItemsKeepFileOrderAndTextForm) {
    auto& sdk = platform::PublisherSdk::Instance();
    sdk.Reset();
    ASSERT_TRUE(sdk.LoadRemoteConfigFile(
        WriteTemp(R"({"items": {"Zeta": {"A": 1}, "Alpha": "\"raw\"", "Mid": [1,2]}, "cohorts": ["c1"]})")));
    auto& items = sdk.GetItemsJson();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], (std::pair<std::string, std::string>{"Zeta", R"({"A":1})"}));
    EXPECT_EQ(items[1].second, "\"raw\"");
    EXPECT_EQ(items[2].second, "[1,2]");
    EXPECT_EQ(sdk.GetPlayerCohortNames(), std::vector<std::string>{"c1"});
}

TEST(PublisherSdkTest, BrokenFileGivesNoItemsAndOneLine) {
    auto& sdk = platform::PublisherSdk::Instance();
    sdk.Reset();
    engine::LogCapture log;
    EXPECT_FALSE(sdk.LoadRemoteConfigFile(WriteTemp("{not json")));
    EXPECT_TRUE(sdk.GetItemsJson().empty());
    EXPECT_EQ(log.Count("[PublisherSdk]"), 1u);
}

TEST(PublisherSdkTest, InitFinishedFiresOnTheNextFrame) {
    engine::FrameLoop::Main().Reset();
    auto& sdk = platform::PublisherSdk::Instance();
    sdk.Reset();
    int calls = 0;
    int id = 0;
    id = sdk.SubscribeOnInitFinishedEvent([&] {
        ++calls;
        sdk.UnsubscribeOnInitFinishedEvent(id);
    });
    sdk.Initialize();
    EXPECT_EQ(calls, 0);
    engine::FrameLoop::Main().Run(3);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(sdk.IsInitialized());
    engine::FrameLoop::Main().Reset();
}
