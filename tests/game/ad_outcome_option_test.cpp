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
