// A headless run of the whole game that loses level 4 and revives it with a rewarded video, as the
// revive screen does: the request, the ad network's events on its own thread, the reward on the main
// thread, the revive, and play going on.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/states/game_machine.h"
#include "engine/log/log.h"
#include "engine/prefs/data_paths.h"
#include "level_replay_harness.h"
#include "platform/sdk/publisher_sdk.h"
#include "services/ads/ads_module.h"

using namespace tidewind;

TEST(RewardedReviveRun, ALostLevelIsRevivedByARewardedVideoFromThePluginThread) {
    engine::LogCapture log;
    // The run's level index counts from zero, so 3 goes with the script of level 4.
    test::LevelRun run(3, test::LevelScriptDir() / "level_04_lose.txt");
    // Shorter than the stand-in revive screen's own answer, so the reward comes first.
    platform::PublisherSdk::Instance().Ads().DelaySeconds = 0.2f;
    // Taken before any frame runs, so the reward callback can compare the thread it is called on
    // with the one that steps the game.
    auto main = std::this_thread::get_id();
    bool asked = false, rewardedOnMain = false;
    int revives = 0;
    engine::DisposableBag subs;
    // Ends as soon as the reward arrives on the main thread, or after 3600 frames; in the second
    // case the asserts below tell a level never lost from a reward that never came.
    for (int frame = 0; frame < 60 * 60 && !rewardedOnMain; ++frame) {
        run.Step();
        // The game can stay in the revive state for many frames while the video plays; the latch
        // keeps it to one request.
        if (asked || run.State() != "GameReviveState") continue;
        asked = true;
        auto container = ScopeH::FindScope<BootstrapScope>()->Container();
        auto bus = container->Resolve<engine::MessageBus>();
        subs += bus->Subscribe<ReviveMessage>([&](const ReviveMessage& m) {
            EXPECT_TRUE(m.RewardedVideo);
            ++revives;
        });
        // The callback fires in a later frame, after this iteration's locals are gone, so it
        // copies the container, the bus and the thread id. Only the flag is held by reference,
        // since it outlives the loop.
        container->Resolve<AdsModule>()->WatchRewardedVideo("revive_1", [=, &rewardedOnMain](bool watched) {
            // A reward on another thread would still revive the level but leave the flag false, so
            // the loop would run out and the assert after it would fail.
            rewardedOnMain = watched && std::this_thread::get_id() == main;
            if (!watched) return;
            bus->GetPublisher<ReviveMessage>().Publish({LoseReason::ConveyorFull, true});
            container->Resolve<GameMachine>()->RequestStateChange("GamePlayingState");
        });
    }
    ASSERT_TRUE(asked) << "the level was never lost";
    ASSERT_TRUE(rewardedOnMain);
    EXPECT_EQ(revives, 1);
    run.Step(5);
    EXPECT_EQ(run.State(), "GamePlayingState");

    std::ifstream in(engine::DataPaths::DataDir() + "/analytics.jsonl");
    std::vector<std::string> events;
    for (std::string line; std::getline(in, line);) {
        auto j = nlohmann::json::parse(line);
        std::string e = j["event"];
        // Network events are told apart by name and thread: an impression logged off the main
        // thread becomes "ad_network_event:impression@background".
        if (e == "ad_network_event")
            e += ":" + j["params"]["event"].get<std::string>() + "@" +
                 j["params"]["thread"].get<std::string>();
        events.push_back(e);
    }
    // Looks for presence only; neither the order of the events nor repeats are checked.
    auto has = [&](const std::string& e) {
        return std::find(events.begin(), events.end(), e) != events.end();
    };
    EXPECT_TRUE(has("rewarded_video_requested"));
    EXPECT_TRUE(has("ad_network_event:impression@background"));
    EXPECT_TRUE(has("ad_network_event:hidden_rewarded@main"));
    EXPECT_TRUE(has("rewarded_video_completed"));
    EXPECT_TRUE(log.Contains("[QevMediation] Rewarded ad impression qev-1 on the plugin thread"));
    EXPECT_TRUE(log.Contains("[QevMediation] Rewarded ad hidden with reward qev-1 on the main thread"));
    EXPECT_TRUE(log.Contains(
        "[PivoraProvider] Rewarded video at revive_1 watched: the game hears it on the main thread"));
    subs.Dispose();
}
