/*
 * Checks that local analytics writes one JSON object per line and reports a file it cannot write.
 * Each test works in a scratch directory named after itself, points the static writer at a path
 * inside it, and reads the lines back from disk. The writer is detached before the directory is
 * deleted.
 */
#include "platform/analytics/local_analytics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/time/frame_loop.h"
#include "support/private_data_dir.h"

using namespace tidewind;
using platform::LocalAnalytics;

namespace {
std::vector<nlohmann::json> ReadLines(const std::string& path) {
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    // Each line is parsed on its own, so an event spread over several lines would throw here.
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

struct LocalProvidersTest : testing::Test {
    // current_test_info is set by the time the fixture is constructed, so a member initializer may
    // use it.
    std::string dir = test::ScratchDir(std::string("local_") +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name())
                          .string();
    void SetUp() override {
        // Leftover lines from an earlier run would be read along with the new ones and break the
        // count of two.
        std::filesystem::remove_all(dir);
        engine::FrameLoop::Main().Reset();
    }
    void TearDown() override {
        LocalAnalytics::SetFile({});
        engine::FrameLoop::Main().Reset();
        std::filesystem::remove_all(dir);
    }
};

TEST_F(LocalProvidersTest, AnalyticsAppendsOneJsonLinePerEvent) {
    std::string file = dir + "/nested/analytics.jsonl";
    LocalAnalytics::SetFile(file);
    LocalAnalytics::Params params = {{"b", 1}, {"a", "x"}};
    EXPECT_TRUE(LocalAnalytics::Track("first", params));
    // Uses the same file as the first event, so a writer that truncated on each call would leave
    // one line and not two.
    EXPECT_TRUE(LocalAnalytics::Track("second"));
    auto lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "first");
    EXPECT_EQ(lines[0]["params"]["b"], 1);
    EXPECT_EQ(lines[1]["params"], nlohmann::json::object());
    EXPECT_TRUE(lines[1]["time"].is_string());
}

TEST_F(LocalProvidersTest, AnalyticsReportsAnUnwritableFile) {
    std::filesystem::create_directories(dir + "/blocked");
    LocalAnalytics::SetFile(dir + "/blocked");  // a directory
    // The path exists but is a directory, so opening it for output fails and the event is reported
    // as not written.
    EXPECT_FALSE(LocalAnalytics::Track("lost"));
}

}  // namespace
