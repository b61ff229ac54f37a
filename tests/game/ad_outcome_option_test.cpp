#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "engine/app/command_line.h"
#include "engine/log/log.h"
#include "engine/prefs/data_paths.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/time/frame_loop.h"
#include "game/game_app.h"
#include "platform/adnetwork/ad_network_plugin.h"
#include "platform/sdk/publisher_sdk.h"
#include "sdk/qev/qev_sdk.h"
#include "services/ads/ads_module.h"
#include "support/home_play.h"
#include "support/private_data_dir.h"

using namespace tidewind;

namespace {

struct AdOutcomeOptionTest : test::WholeGameTest {
    // The option moves the data folder: the next case gets this program's own back.
    std::string dataDir = engine::DataPaths::DataDir();
    void TearDown() override {
        test::WholeGameTest::TearDown();
        engine::DataPaths::SetDataDir(dataDir);
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
    }
    // The game started as the program starts it, with `--ad-outcome outcome`.
    void Start(const std::string& outcome, const std::string& dataDir) {
        std::vector<std::string> args{"tidewind", "--headless", "--data-dir", dataDir};
        if (!outcome.empty()) args.insert(args.end(), {"--ad-outcome", outcome});
        std::vector<const char*> argv;
        for (auto& a : args) argv.push_back(a.c_str());
        auto options = engine::CommandLine::Parse(static_cast<int>(argv.size()), argv.data());
        ASSERT_TRUE(options.errors.empty());
        GameApp::Configure();
        ASSERT_TRUE(GameApp::ApplyOptions(options));
        GameApp::Boot();
        for (int i = 0; i < 600 && test::ActiveGameState() != "GameStartState" &&
                        test::ActiveGameState() != "GameMainMenuState";
             ++i)
            engine::FrameLoop::Main().Run(1);
    }
    // A rewarded video asked for as a screen's button asks: watched or not, once answered.
    std::optional<bool> WatchRewardedVideo() {
        auto* root = ScopeH::FindScope<BootstrapScope>();
        auto ads = root && root->Container() ? root->Container()->TryResolve<AdsModule>() : nullptr;
        if (!ads) return std::nullopt;
        std::optional<bool> watched;
        ads->WatchRewardedVideo("shop_free_gold", [&](bool w) { watched = w; });
        for (int i = 0; i < 900 && !watched; ++i) {
            platform::AdNetworkPlugin::Instance().WaitIdle(50);
            engine::FrameLoop::Main().Run(1);
        }
        return watched;
    }
};

}  // namespace

// Every answer of the ad network the tests script is reachable from the command line.
TEST_F(AdOutcomeOptionTest, EachOutcomeReachesTheAdNetworkAsItsStandInAnswers) {
    struct Case {
        const char* outcome;
        bool watched, consent, doNotSell;
        const char* line;  // a line the run must log, or nothing
    };
    const Case cases[] = {
        {"", true, true, false, nullptr},
        {"served", true, true, false, nullptr},
        {"failed-loads", false, true, false, "Rewarded video failed to load: 204 No fill"},
        {"unrewarded", false, true, false, "Rewarded ad hidden without reward"},
        {"no-consent", true, false, false, nullptr},
        {"ccpa", true, false, true, nullptr},
    };
    int run = 0;
    for (const auto& c : cases) {
        GameApp::ResetEngine();
        engine::LogCapture log;
        Start(c.outcome, test::ScratchDir("ad_outcome_" + std::to_string(run++)).string());
        auto& plugin = platform::AdNetworkPlugin::Instance();
        EXPECT_EQ(plugin.HasUserConsent(), c.consent) << c.outcome;
        EXPECT_EQ(plugin.DoNotSell(), c.doNotSell) << c.outcome;
        auto watched = WatchRewardedVideo();
        ASSERT_TRUE(watched.has_value()) << c.outcome << ": the video is always answered";
        EXPECT_EQ(*watched, c.watched) << c.outcome;
        if (c.line) {
            EXPECT_GE(log.Count(c.line), 1u) << c.outcome;
        }
    }
}

// A native event as the stand-in plugin delivers it, through the bridge, its parser and the
// publisher SDK's log: one line for one fault, whatever else the event holds.
TEST_F(AdOutcomeOptionTest, ANativeEventWithAFaultLogsOneLineInTheRunningGame) {
    engine::LogCapture log;
    Start("", test::ScratchDir("ad_native_events").string());
    auto& plugin = platform::AdNetworkPlugin::Instance();
    for (int i = 0; i < 900 && !qev::QevSdk::IsSdkInitialized(); ++i) {
        plugin.WaitIdle(50);
        engine::FrameLoop::Main().Run(1);
    }
    ASSERT_TRUE(qev::QevSdk::IsSdkInitialized()) << "the game starts the ad network";
    struct Case {
        std::string json;
        const char* line;
    };
    const Case cases[] = {
        {R"({"name":"OnBannerLoadedEvent"})", "Unknown QEV Ads event fired: OnBannerLoadedEvent"},
        // fields of an event nobody handles are never read, so they say nothing of their own
        {R"({"name":"OnBannerLoadedEvent","revenue":1e999,"creativeId":"\ud800"})",
         "Unknown QEV Ads event fired: OnBannerLoadedEvent"},
        {R"({"name":"OnBannerLoadedEvent","revenue":"abc"})",
         "Unknown QEV Ads event fired: OnBannerLoadedEvent"},
        {R"({"name":"OnBanner\ud800Event"})",
         "Unknown QEV Ads event fired: OnBanner\xEF\xBF\xBD"
         "Event"},
        {"{\"name\":\"On\xC0\x8A\"}", "Unknown QEV Ads event fired: On\xEF\xBF\xBD\xEF\xBF\xBD"},
        // a name from outside cannot start a line of its own
        {R"({"name":"OnBanner\n[error] forged"})", "Unknown QEV Ads event fired: OnBanner [error] forged"},
        {R"({"revenue":1e999})", "Event name is missing in the forwarded event data"},
        {R"({"name":"OnInterstitialLoadedEvent","revenue":1e999})",
         R"(Event OnInterstitialLoadedEvent field "revenue" is unreadable; its default is used)"},
    };
    for (const auto& c : cases) {
        log.Clear();
        plugin.Deliver(c.json);
        ASSERT_TRUE(plugin.WaitIdle());
        for (int i = 0; i < 3; ++i) engine::FrameLoop::Main().Run(1);
        EXPECT_EQ(log.Count("[QevSdk]"), 1u) << c.json;
        EXPECT_EQ(log.Count(c.line), 1u) << c.json;
        for (const auto& e : log.Entries()) EXPECT_EQ(e.text.find('\n'), std::string::npos) << e.text;
    }
}
