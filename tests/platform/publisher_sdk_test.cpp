/*
 * Tests the publisher SDK singleton in three areas: remote config files, the init event, and ads
 * with their results. Config tests write a file, load it, and compare the items, cohort names and
 * log lines. Timed tests reset the frame loop, initialize the SDK and step frames by hand, since
 * the init event and ad endings arrive through that loop. State carries over in the singleton, so
 * each test resets it before use, and those that use the frame loop reset that as well.
 */
#include "platform/sdk/publisher_sdk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "engine/log/log.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/time/frame_loop.h"
#include "support/private_data_dir.h"

using namespace tidewind;

namespace {
// Names the file after the running test, so a second call within one test overwrites the first
// file. The file must therefore be loaded before the next one is written.
std::string WriteTemp(const std::string& text) {
    static const auto dir = test::ScratchDir("remote_config");
    std::string path =
        (dir / (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".json"))
            .string();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned.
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
    // An object is written back without whitespace: {"A": 1} becomes {"A":1}. Zeta stays ahead of
    // Alpha because file order counts, not key order.
    EXPECT_EQ(items[0], (std::pair<std::string, std::string>{"Zeta", R"({"A":1})"}));
    // A string item gives its decoded content, so the quotes seen here are the escaped ones from
    // inside the value.
    EXPECT_EQ(items[1].second, "\"raw\"");
    EXPECT_EQ(items[2].second, "[1,2]");
    EXPECT_EQ(sdk.GetPlayerCohortNames(), std::vector<std::string>{"c1"});
}

TEST(PublisherSdkTest, BrokenFileGivesNoItemsAndOneLine) {
    auto& sdk = platform::PublisherSdk::Instance();
    sdk.Reset();
    // Created after Reset so that only lines logged by the load are counted.
    engine::LogCapture log;
    EXPECT_FALSE(sdk.LoadRemoteConfigFile(WriteTemp("{not json")));
    EXPECT_TRUE(sdk.GetItemsJson().empty());
    EXPECT_EQ(log.Count("[PublisherSdk]"), 1u);
}

TEST(PublisherSdkTest, InitFinishedFiresOnTheNextFrameAndAtOnceForALateSubscriber) {
    engine::FrameLoop::Main().Reset();
    auto& sdk = platform::PublisherSdk::Instance();
    sdk.Reset();
    sdk.InitResult().CountryCode = "DE";
    int calls = 0;
    int id = 0;
    // id is captured by reference because its value is known only once the subscription returns.
    // The handler reads it later, when the event fires, and removes itself while the event is
    // being raised.
    id = sdk.SubscribeOnInitFinishedEvent([&](const platform::SdkInitResult& r) {
        ++calls;
        EXPECT_EQ(r.CountryCode, "DE");
        sdk.UnsubscribeOnInitFinishedEvent(id);
    });
    sdk.Initialize();
    // Initialize must return before the event fires, which leaves the caller time to subscribe
    // after it.
    EXPECT_EQ(calls, 0);
    engine::FrameLoop::Main().Run(3);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(sdk.IsInitialized());
    int late = 0;
    sdk.SubscribeOnInitFinishedEvent([&](const platform::SdkInitResult&) { ++late; });
    // A subscriber that comes after init is called inside the subscription itself, and the frames
    // run below must not call it again.
    EXPECT_EQ(late, 1);
    engine::FrameLoop::Main().Run(3);
    EXPECT_EQ(late, 1);
    sdk.Reset();
    engine::FrameLoop::Main().Reset();
}

TEST(PublisherSdkTest, AdsEndWithTheChosenOutcomeAfterTheirDelay) {
    engine::FrameLoop::Main().Reset();
    // the show counts live in the player's store: counted from a store of this case's own
    engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
    auto& sdk = platform::PublisherSdk::Instance();
    sdk.Reset();
    sdk.Initialize();
    sdk.Ads().DelaySeconds = 0.5f;
    struct Case {
        bool rewarded, outcome;
    };
    // Two rewarded videos and one interstitial, which is where the show counts of 2 and 1 checked
    // after the loop come from.
    for (auto c : {Case{true, true}, Case{true, false}, Case{false, false}}) {
        (c.rewarded ? sdk.Ads().RewardedWatched : sdk.Ads().InterstitialWatched) = c.outcome;
        std::vector<bool> results;
        auto watched = [&](bool w) { results.push_back(w); };
        if (c.rewarded)
            sdk.ShowRewardedVideo("p", watched);
        else
            sdk.ShowInterstitial("p", false, watched);
        // A second ad while one plays is refused at once.
        sdk.ShowRewardedVideo("q", watched);
        // This false belongs to the refused second ad. The first ad's own result is added behind
        // it later, so the order of the entries tells the two apart.
        EXPECT_EQ(results, std::vector<bool>{false});
        // Twenty frames must fall short of the 0.5 second delay and forty must pass it; with steps
        // of 1/60 second they make about 0.33 and 0.67 seconds.
        engine::FrameLoop::Main().Run(20);
        EXPECT_EQ(results.size(), 1u);
        engine::FrameLoop::Main().Run(20);
        EXPECT_EQ(results, (std::vector<bool>{false, c.outcome}));
    }
    // The three refused requests are not counted, only the ads that played.
    EXPECT_EQ(sdk.Storage().RewardedShowCount, 2);
    EXPECT_EQ(sdk.Storage().InterstitialShowCount, 1);
    sdk.SetAdsEnabled(false);
    EXPECT_FALSE(sdk.InterstitialCanBeShown());
    sdk.Reset();
    engine::FrameLoop::Main().Reset();
}

// With a screen to draw rewarded videos, a video lasts as long as its screen shows it: to its end
// (watched, even past the SDK's own time) or to the player's close (not watched); a screen that
// cannot show leaves the video to play unseen for its time. Interstitials never reach it.
TEST(PublisherSdkTest, ARewardedVideoOnItsScreenEndsWhenTheScreenSays) {
    engine::FrameLoop::Main().Reset();
    engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
    auto& sdk = platform::PublisherSdk::Instance();
    sdk.Reset();
    sdk.Initialize();
    sdk.Ads().DelaySeconds = 0.5f;
    // One way a rewarded video can go: whether the screen takes it, whether and how the screen
    // answers, and what the caller must be told.
    struct Case {
        const char* name;
        bool shows;
        int answerAt;  // frame the screen answers; -1 never
        bool toEnd;
        int quietUntil;  // no result up to this frame
        bool watched;
    };
    // At 1/60 second a frame, the delay of 0.5 seconds is 30 frames. The first case stays quiet
    // through frame 44, so the timer must not end a video that is on screen. The third has no
    // screen, stays quiet through frame 28 and must end by frame 32.
    for (auto c :
         {Case{"played to its end", true, 45, true, 44, true}, Case{"closed", true, 5, false, 4, false},
          Case{"no screen to show it", false, -1, false, 28, true}}) {
        SCOPED_TRACE(c.name);
        std::vector<float> shownFor;
        std::function<void(bool)> ended;
        // The screen gets the play time and a callback to end the video, and returns whether it
        // can show it. The lambda refers to locals of this pass, so each pass must install its own
        // before it shows a video.
        sdk.SetRewardedScreen([&](float seconds, std::function<void(bool)> e) {
            shownFor.push_back(seconds);
            ended = std::move(e);
            return c.shows;
        });
        std::vector<bool> results;
        sdk.ShowRewardedVideo("p", [&](bool w) { results.push_back(w); });
        EXPECT_EQ(shownFor, std::vector<float>{0.5f}) << "shown once displayed, with its play time";
        for (int frame = 1; frame <= c.quietUntil; ++frame) {
            engine::FrameLoop::Main().Run(1);
            ASSERT_TRUE(results.empty()) << "ended early, at frame " << frame;
        }
        // answerAt only tells whether the screen answers; the moment comes from the quietUntil
        // frames already run above.
        if (c.answerAt > 0) ended(c.toEnd);
        engine::FrameLoop::Main().Run(4);
        EXPECT_EQ(results, std::vector<bool>{c.watched});
        // The third case gets here too, because its screen kept the callback before returning
        // false. That callback must have no effect either.
        if (ended) ended(true);  // a late answer changes nothing
        EXPECT_EQ(results.size(), 1u);
    }
    int asked = 0;
    // This screen would accept any video, so a count of zero means it was not asked, not that it
    // declined.
    sdk.SetRewardedScreen([&](float, std::function<void(bool)>) { return ++asked > 0; });
    sdk.ShowInterstitial("p", false, [](bool) {});
    engine::FrameLoop::Main().Run(40);
    EXPECT_EQ(asked, 0);
    sdk.Reset();
    engine::FrameLoop::Main().Reset();
}

TEST(PublisherSdkTest, MainThreadExecutorRunsAtOnceOnMainAndNextUpdateElsewhere) {
    engine::FrameLoop::Main().Reset();
    auto& sdk = platform::PublisherSdk::Instance();
    sdk.Reset();
    sdk.Initialize();
    std::vector<int> ran;
    sdk.ExecuteOnMainThread([&] { ran.push_back(1); });
    // An empty function must be accepted and dropped; calling an empty std::function would throw.
    sdk.ExecuteOnMainThread(nullptr);
    EXPECT_EQ(ran, std::vector<int>{1});
    // Joining first makes it certain that the request has been made and that no other thread
    // touches ran during the next check. The entry is still missing then, because the work waits
    // for a frame.
    std::thread([&] { sdk.ExecuteOnMainThread([&] { ran.push_back(2); }); }).join();
    EXPECT_EQ(ran, std::vector<int>{1});
    engine::FrameLoop::Main().Run(1);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    sdk.Reset();
    engine::FrameLoop::Main().Reset();
}

TEST(PublisherSdkTest, NestedValuesAreWrittenBackAsTheyStandAndDuplicatesReplaceInPlace) {
    auto& sdk = platform::PublisherSdk::Instance();
    sdk.Reset();
    // Only the top-level "items" counts, so the one inside "other" must not add "No". Cohort
    // entries that are not strings, here 1 and ["x"], are skipped.
    ASSERT_TRUE(sdk.LoadRemoteConfigFile(WriteTemp(
        R"({"cohorts": ["a", 1, ["x"], "b"], "other": {"items": {"No": 1}},
            "items": {"A": {"z": [1, {"y": null, "x": [true, 2.5, "q\"\u00e9"]}], "e": {}, "f": []},
                      "B": 7, "C": "first", "A2": -3, "C": "second", "D": 1e2}})")));
    std::vector<std::pair<std::string, std::string>> want = {
        {"A", R"({"z":[1,{"y":null,"x":[true,2.5,"q\"é"]}],"e":{},"f":[]})"},
        {"B", "7"},
        {"C", "second"},
        {"A2", "-3"},
        {"D", "100.0"}};
    EXPECT_EQ(sdk.GetItemsJson(), want);
    EXPECT_EQ(sdk.GetPlayerCohortNames(), (std::vector<std::string>{"a", "b"}));
}

TEST(PublisherSdkTest, HostileFilesAreCappedWithOneLine) {
    auto& sdk = platform::PublisherSdk::Instance();
    // line is the part of the log message that must appear, and items is how many entries may
    // survive the refused load.
    struct Case {
        std::string name, text, line;
        size_t items;
    } cases[] = {
        {"deep",
         R"({"items": {"A": 1, "Deep": )" + std::string(100000, '[') + std::string(100000, ']') + "}}",
         "nests deeper than 64 levels", 0},
        {"root", "[1, 2]", "is not a JSON object", 0},
        {"scalar", "5", "is not a JSON object", 0},
    };
    // In the deep case the valid item A comes before the nesting, yet the expected count is 0: a
    // refused file leaves no partial result. The 100000 brackets would also exhaust the stack of a
    // parser that recursed without a limit.
    for (const auto& c : cases) {
        sdk.Reset();
        engine::LogCapture log;
        EXPECT_FALSE(sdk.LoadRemoteConfigFile(WriteTemp(c.text))) << c.name;
        EXPECT_EQ(sdk.GetItemsJson().size(), c.items) << c.name;
        ASSERT_EQ(log.Entries().size(), 1u) << c.name;
        EXPECT_NE(log.Entries()[0].text.find(c.line), std::string::npos) << log.Entries()[0].text;
    }

    // Many items: read in one pass, the first ones kept.
    std::string many = R"({"items": {)";
    // Builds I0 to I199999, with a comma before each but the first.
    for (int i = 0; i < 200000; ++i) many += (i ? ",\"I" : "\"I") + std::to_string(i) + "\": {\"v\": 1}";
    many += "}}";
    sdk.Reset();
    engine::LogCapture log;
    EXPECT_TRUE(sdk.LoadRemoteConfigFile(WriteTemp(many)));
    ASSERT_EQ(sdk.GetItemsJson().size(), platform::PublisherSdk::kMaxRemoteItems);
    // Numbering starts at 0, so with a limit of 1024 the last item kept is I1023. Too many items
    // shorten the result, but the load still succeeds.
    EXPECT_EQ(sdk.GetItemsJson().back().first,
              "I" + std::to_string(platform::PublisherSdk::kMaxRemoteItems - 1));
    EXPECT_EQ(log.Count("holds more than 1024 items; the rest are ignored"), 1u);

    // A file past the size cap is not read at all.
    std::string big =
        R"({"items": {"A": ")" + std::string(platform::PublisherSdk::kMaxRemoteFileBytes, 'x') + "\"}}";
    sdk.Reset();
    // The capture still holds the line from the load before, so it is emptied to judge this load
    // alone.
    log.Clear();
    // The run of x alone is as long as the cap, so the JSON around it takes the file past the
    // limit. The text is otherwise valid, which leaves size as the reason for refusal.
    EXPECT_FALSE(sdk.LoadRemoteConfigFile(WriteTemp(big)));
    EXPECT_TRUE(sdk.GetItemsJson().empty());
    EXPECT_EQ(log.Count("Remote config file is larger than"), 1u);
    sdk.Reset();
}
