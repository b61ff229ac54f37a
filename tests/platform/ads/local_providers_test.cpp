/*
 * Checks an analytics writer that appends JSON lines to a file and an ad simulator whose ads end
 * on frame time. Both keep static state, so the fixture resets the ads and the frame loop around
 * each test and detaches the analytics file afterwards. Ad results come back through callbacks: a
 * refused ad answers inside the call, while an accepted one answers only after enough frames have
 * been run by hand.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/time/frame_loop.h"
#include "platform/ads/local_ads.h"
#include "platform/analytics/local_analytics.h"

using namespace tidewind;
using platform::LocalAds;
using platform::LocalAnalytics;

namespace {
// A malformed line makes parse throw and so fails the test; a file that cannot be opened gives an
// empty vector.
std::vector<nlohmann::json> ReadLines(const std::string& path) {
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

struct LocalProvidersTest : testing::Test {
    // The test's name keeps the cases of this fixture apart; SetUp clears whatever an earlier run
    // left under the same path.
    std::string dir =
        (std::filesystem::temp_directory_path() /
         ("tidewind_local_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name()))
            .string();
    void SetUp() override {
        std::filesystem::remove_all(dir);
        engine::FrameLoop::Main().Reset();
        LocalAds::Reset();
    }
    void TearDown() override {
        // The file path is static state, so it is cleared here lest a later Track write into the
        // directory removed below.
        LocalAnalytics::SetFile({});
        LocalAds::Reset();
        engine::FrameLoop::Main().Reset();
        std::filesystem::remove_all(dir);
    }
};

TEST_F(LocalProvidersTest, AnalyticsAppendsOneJsonLinePerEvent) {
    // Nothing in the test creates "nested", so the writer has to make the missing parent
    // directories.
    std::string file = dir + "/nested/analytics.jsonl";
    LocalAnalytics::SetFile(file);
    LocalAnalytics::Params params = {{"b", 1}, {"a", "x"}};
    EXPECT_TRUE(LocalAnalytics::Track("first", params));
    EXPECT_TRUE(LocalAnalytics::Track("second"));
    auto lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "first");
    EXPECT_EQ(lines[0]["params"]["b"], 1);
    // Track without parameters still writes the field, as an empty object and not as null.
    EXPECT_EQ(lines[1]["params"], nlohmann::json::object());
    EXPECT_TRUE(lines[1]["time"].is_string());
}

TEST_F(LocalProvidersTest, AnalyticsReportsAnUnwritableFile) {
    std::filesystem::create_directories(dir + "/blocked");
    LocalAnalytics::SetFile(dir + "/blocked");  // a directory
    // A directory cannot be opened for writing as a file, and Track has to report that through its
    // return value.
    EXPECT_FALSE(LocalAnalytics::Track("lost"));
}

TEST_F(LocalProvidersTest, AdsEndAfterTheSimulatedTimeWithTheConfiguredResult) {
    LocalAds::Config().DurationSeconds = 0.5f;
    LocalAds::Config().RewardedResult = false;
    std::vector<bool> results;
    LocalAds::ShowRewardedVideo("refill_lives", [&](bool r) { results.push_back(r); });
    EXPECT_TRUE(LocalAds::IsShowing());
    // The refusal covers the other kind of ad too: an interstitial asked for during a rewarded
    // video gets false at once, and the video plays on.
    LocalAds::ShowInterstitial("level_win_continue", [&](bool r) { results.push_back(r); });  // busy
    EXPECT_EQ(results, (std::vector<bool>{false}));
    // Ten frames must fall short of 0.5 seconds and forty in all must reach it. With steps of 1/60
    // second that is about 0.17 and 0.67 seconds.
    engine::FrameLoop::Main().Run(10);
    EXPECT_EQ(results.size(), 1u);
    engine::FrameLoop::Main().Run(30);
    EXPECT_EQ(results, (std::vector<bool>{false, false}));
    EXPECT_FALSE(LocalAds::IsShowing());

    LocalAds::ShowInterstitial("level_win_continue", [&](bool r) { results.push_back(r); });
    engine::FrameLoop::Main().Run(40);
    // RewardedResult is still false here, so this also shows that it does not decide how an
    // interstitial ends.
    EXPECT_EQ(results.back(), true);
}

TEST_F(LocalProvidersTest, NoAdsAndReadinessBlockInterstitials) {
    LocalAds::SetNoAds(true);
    EXPECT_FALSE(LocalAds::InterstitialCanBeShown());
    std::vector<bool> results;
    // A blocked ad still calls back, so a caller that waits for the result is not left hanging.
    LocalAds::ShowInterstitial("level_exit", [&](bool r) { results.push_back(r); });
    EXPECT_EQ(results, (std::vector<bool>{false}));
    LocalAds::SetNoAds(false);
    LocalAds::Config().InterstitialReady = false;
    EXPECT_FALSE(LocalAds::InterstitialCanBeShown());
}

}  // namespace
