/*
 * Sends raw JSON event text through the ad bridge and checks what the subscribers and the log
 * receive. An event is parsed on the thread that forwards it; impression handlers run right there,
 * while the handlers of the other events wait in the executor's queue until the main thread pumps
 * it or a frame runs. Handlers and log settings are shared static state, so each test needs to
 * start without leftover subscribers. The tests go from field readers and log filtering to single
 * events, dispatch rules and finally four threads at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "engine/log/log.h"
#include "sdk/qev/qev_callbacks.h"
#include "sdk/qev/qev_logger.h"
#include "sdk/qev/qev_utils.h"
#include "sdk_fixture.h"

using namespace tidewind;
using namespace tidewind::qev;
using Json = nlohmann::json;

namespace {
struct QevBridgeTest : test::SdkFixture {};

// An absent or null field takes its default silently, while a value that is present but unusable
// takes the default with one log line. For revenue that means text that is no number, NaN,
// infinity, negatives and overflow: "1e400" is beyond a double and reads as 0. Numbers given as
// text are accepted even with spaces around them, so " 2e-3 " reads as 0.002.
TEST_F(QevBridgeTest, ReaderTable) {
    struct Case {
        const char* json;
        double revenue;
        bool logged;
    };
    const Case cases[] = {
        {R"({"revenue":1.5})", 1.5, false},
        {R"({"revenue":"1.5"})", 1.5, false},
        {R"({"revenue":" 2e-3 "})", 0.002, false},
        {R"({"revenue":"abc"})", 0, true},
        {R"({})", 0, false},
        {R"({"revenue":null})", 0, false},
        {R"({"revenue":"NaN"})", 0, true},
        {R"({"revenue":"Infinity"})", 0, true},
        {R"({"revenue":-0.5})", 0, true},
        {R"({"revenue":"1e400"})", 0, true},
    };
    for (const auto& c : cases) {
        engine::LogCapture log;
        auto map = Json::parse(c.json);
        QevAdInfo info(map);
        EXPECT_DOUBLE_EQ(info.Revenue, c.revenue) << c.json;
        EXPECT_EQ(log.Count("Unreadable revenue"), c.logged ? 1u : 0u) << c.json;
    }
    auto map =
        Json::parse(R"({"b1":"TRUE","b2":"fAlSe","b3":"yes","i1":"42","i2":99999999999,"i3":"1e3","s":7})");
    // These two reads pass the opposite of the expected value as default, so falling back on the
    // mixed-case words would fail.
    EXPECT_TRUE(QevSdkUtils::GetBoolFromDictionary(&map, "b1", false));
    EXPECT_FALSE(QevSdkUtils::GetBoolFromDictionary(&map, "b2", true));
    EXPECT_TRUE(QevSdkUtils::GetBoolFromDictionary(&map, "b3", true));
    EXPECT_EQ(QevSdkUtils::GetIntFromDictionary(&map, "i1", -1), 42);
    // 99999999999 is above the 32-bit maximum of 2147483647, so the default comes back, not a
    // wrapped number. The next row shows that integer text allows no exponent: "1e3" gives -1, not
    // 1000.
    EXPECT_EQ(QevSdkUtils::GetIntFromDictionary(&map, "i2", -1), -1);
    EXPECT_EQ(QevSdkUtils::GetIntFromDictionary(&map, "i3", -1), -1);
    EXPECT_EQ(QevSdkUtils::GetStringFromDictionary(&map, "s"), "7");
    EXPECT_EQ(QevSdkUtils::GetStringFromDictionary(nullptr, "s", "d"), "d");
    EXPECT_EQ(QevErrorInfo(Json::parse("{}")).Code, -1);
    EXPECT_EQ(QevErrorInfo(Json::parse(R"({"errorCode":"204","errorMessage":"No fill"})")).ToString(),
              "[ErrorInfo code: 204, message: No fill]");
    // Opened only now, so the count covers this one read. 4294967296 is 2 to the power 32 and
    // would become 0 if cut to 32 bits; the range check gives -1 instead.
    engine::LogCapture log;
    EXPECT_EQ(QevErrorInfo(Json::parse(R"({"errorCode":4294967296})")).Code, -1);
    EXPECT_EQ(log.Count("Unreadable errorCode"), 1u);
}

struct RecordingLogger : ICustomLogger {
    std::vector<LogLevel> levels;
    void Log(const std::string& tag, const std::string&, LogLevel level) override {
        EXPECT_EQ(tag, "[QevSdk]");
        levels.push_back(level);
    }
};

// The current level acts as a threshold for both the engine log and a custom logger: at Warning,
// two of the three lines get out. The threshold applies before a custom logger is called, so the
// logger need not filter.
TEST_F(QevBridgeTest, LoggerMatrix) {
    const LogLevel all[] = {LogLevel::Error, LogLevel::Warning, LogLevel::Debug};
    for (bool custom : {false, true}) {
        for (LogLevel current : {LogLevel::None, LogLevel::Error, LogLevel::Warning, LogLevel::Debug}) {
            auto logger = std::make_shared<RecordingLogger>();
            QevLogger::SetCustomLogger(custom ? logger : nullptr);
            QevLogger::SetCurrentLogLevel(current);
            engine::LogCapture log;
            for (LogLevel l : all) QevLogger::Log("line", l);
            // The enum's numeric value doubles as the number of lines expected: Error 1, Warning
            // 2, Debug 3. Renumbering or inserting a level would break this arithmetic.
            size_t expected = current == LogLevel::None ? 0 : static_cast<size_t>(current);
            if (custom) {
                EXPECT_EQ(logger->levels.size(), expected);
                EXPECT_EQ(log.Count("[QevSdk]"), 0u);
            } else {
                EXPECT_EQ(log.Count("[QevSdk] line"), expected);
                // At Debug all three lines get through, so the level mapping can be checked in
                // full: the bridge's Debug becomes the engine's Info.
                if (current == LogLevel::Debug) {
                    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[QevSdk] line"));
                    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "[QevSdk] line"));
                    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[QevSdk] line"));
                }
            }
        }
    }
    // The hook into the publisher SDK's log writes one debug line per level but None.
    QevLogger::SetCurrentLogLevel(LogLevel::Debug);
    QevLogger::SetCustomLogger(std::make_shared<QevSdkCustomLogger>());
    engine::LogCapture log;
    // The warning arrives as a debug entry, with the hook's own prefix in front of the tag that is
    // already there.
    QevLogger::LogWarning("routed");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Debug, "[Ombrix][Ads] [QevSdk] routed"));
}

// Every event counted by name, with whether it ran on the calling thread.
struct Recorder {
    std::vector<std::string> names;
    std::vector<bool> hiddenRewards;
    std::vector<int> errorCodes;
    // The handlers hold this and the bare name pointer, so the recorder must outlive the last
    // dispatch and the names must be literals or live as long.
    void Subscribe() {
        using C = QevSdkCallbacks;
        auto ad = [this](const char* n) { return [this, n](const QevAdInfo&) { names.push_back(n); }; };
        auto err = [this](const char* n) {
            return [this, n](const QevErrorInfo& e) {
                names.push_back(n);
                errorCodes.push_back(e.Code);
            };
        };
        C::OnSdkInitialized.Add([this](bool ok) { names.push_back(ok ? "init:ok" : "init:failed"); });
        C::Interstitial::OnAdLoaded.Add(ad("fs.loaded"));
        C::Interstitial::OnAdLoadFailed.Add(err("fs.failed"));
        C::Interstitial::OnAdDisplayed.Add(ad("fs.displayed"));
        C::Interstitial::OnAdClicked.Add(ad("fs.clicked"));
        C::Interstitial::OnAdImpression.Add(ad("fs.impression"));
        C::Interstitial::OnAdHidden.Add(ad("fs.hidden"));
        C::Rewarded::OnAdLoaded.Add(ad("rv.loaded"));
        C::Rewarded::OnAdLoadFailed.Add(err("rv.failed"));
        C::Rewarded::OnAdDisplayed.Add(ad("rv.displayed"));
        C::Rewarded::OnAdClicked.Add(ad("rv.clicked"));
        C::Rewarded::OnAdImpression.Add(ad("rv.impression"));
        C::Rewarded::OnAdHidden.Add([this](bool reward, const QevAdInfo&) {
            names.push_back("rv.hidden");
            hiddenRewards.push_back(reward);
        });
    }
};

// A broken envelope loses the event, a broken field does not. Text that is no JSON object, or that
// has a missing or unknown name, reaches no handler; an unreadable field falls back to its default
// and the handler still runs.
TEST_F(QevBridgeTest, ForwardEventTable) {
    Recorder r;
    r.Subscribe();
    struct Case {
        std::string json;
        const char* name;  // what the handler records; nullptr: nothing
        bool atOnce;       // before the executor runs
        const char* logLine;
    };
    // The forty nested arrays and the 70 KiB name further down are well-formed JSON, yet both rows
    // expect rejection, so depth and size are limited as well as syntax.
    std::string deep = std::string(40, '[') + std::string(40, ']');
    const Case cases[] = {
        {R"({"name":"OnSdkInitializedEvent","isSuccessfullyInitialized":"True"})", "init:ok", false, nullptr},
        {R"({"name":"OnSdkInitializedEvent"})", "init:failed", false, nullptr},
        {R"({"name":"OnInterstitialLoadedEvent","id":"a"})", "fs.loaded", false, nullptr},
        {R"({"name":"OnInterstitialLoadFailedEvent","errorCode":3})", "fs.failed", false, nullptr},
        {R"({"name":"OnInterstitialDisplayedEvent"})", "fs.displayed", false, nullptr},
        {R"({"name":"OnInterstitialClickedEvent"})", "fs.clicked", false, nullptr},
        {R"({"name":"OnInterstitialImpressionEvent","revenue":"0.2"})", "fs.impression", true, nullptr},
        {R"({"name":"OnInterstitialHiddenEvent"})", "fs.hidden", false, nullptr},
        {R"({"name":"OnRewardedAdLoadedEvent"})", "rv.loaded", false, nullptr},
        {R"({"name":"OnRewardedAdLoadFailedEvent"})", "rv.failed", false, nullptr},
        {R"({"name":"OnRewardedAdDisplayedEvent"})", "rv.displayed", false, nullptr},
        {R"({"name":"OnRewardedAdClickedEvent"})", "rv.clicked", false, nullptr},
        {R"({"name":"OnRewardedAdImpressionEvent","revenue":1})", "rv.impression", true, nullptr},
        {R"({"name":"OnRewardedAdHiddenEvent"})", "rv.hidden", false, nullptr},
        {"", nullptr, false, "Failed to forward event due to invalid event data"},
        {"not json", nullptr, false, "Failed to forward event due to invalid event data"},
        {R"({"name":"OnRewardedAdLoadedEvent")", nullptr, false,
         "Failed to forward event due to invalid event data"},
        {"[1,2]", nullptr, false, "Failed to forward event due to invalid event data"},
        {R"({"name":"x","revenue":NaN})", nullptr, false,
         "Failed to forward event due to invalid event data"},
        {R"({"name":"x","a":)" + deep + "}", nullptr, false,
         "Failed to forward event due to invalid event data"},
        {R"({"name":")" + std::string(70 * 1024, 'n') + R"("})", nullptr, false,
         "Failed to forward event due to invalid event data"},
        {R"({"id":"a"})", nullptr, false, "Event name is missing in the forwarded event data"},
        {R"({"name":"OnBannerLoadedEvent"})", nullptr, false,
         "Unknown QEV Ads event fired: OnBannerLoadedEvent"},
        // one bad field takes its default, with one line; the rest of the event is kept
        {R"({"name":"OnRewardedAdHiddenEvent","revenue":1e999,"id":"a"})", "rv.hidden", false,
         R"(Event OnRewardedAdHiddenEvent field "revenue" is unreadable)"},
        {R"({"name":"OnRewardedAdHiddenEvent","creativeId":"x\ud800y"})", "rv.hidden", false,
         R"(Event OnRewardedAdHiddenEvent field "creativeId" is unreadable)"},
        {"{\"name\":\"OnRewardedAdHiddenEvent\",\"networkName\":\"\xC0\x8A\"}", "rv.hidden", false,
         R"(Event OnRewardedAdHiddenEvent field "networkName" is unreadable)"},
        {R"({"name":"OnRewardedAdHiddenEvent","rewardUser":"maybe"})", "rv.hidden", false,
         R"(Event OnRewardedAdHiddenEvent field "rewardUser" is unreadable ("maybe"))"},
        {R"({"name":"OnInterstitialImpressionEvent","revenue":-1e999})", "fs.impression", true,
         R"(Event OnInterstitialImpressionEvent field "revenue" is unreadable)"},
    };
    for (const auto& c : cases) {
        r.names.clear();
        engine::LogCapture log;
        QevSdkCallbacks::ForwardEvent(c.json);
        std::vector<std::string> expected;
        if (c.name) expected.push_back(c.name);
        // Before the pump only an impression may have been recorded. Repeating the comparison
        // after it also proves that an impression is not queued a second time.
        EXPECT_EQ(r.names, c.atOnce ? expected : std::vector<std::string>{}) << c.json.substr(0, 80);
        QevEventExecutor::Pump();
        EXPECT_EQ(r.names, expected) << c.json.substr(0, 80);
        if (c.logLine) {
            EXPECT_EQ(log.Count(c.logLine), 1u) << c.json.substr(0, 80);
            // Counts warnings and errors of whatever wording, so a second message about the same
            // fault fails the row.
            auto faults = std::count_if(log.Entries().begin(), log.Entries().end(), [](const auto& e) {
                return e.level == engine::LogLevel::Warning || e.level == engine::LogLevel::Error;
            });
            EXPECT_EQ(faults, 1) << "one line for one fault: " << c.json.substr(0, 80);
        }
    }
    // Codes gather over the whole table: 3 as sent, then -1 because the rewarded failure has no
    // errorCode.
    EXPECT_EQ(r.errorCodes, (std::vector<int>{3, -1}));
    // The table's five hidden events either omit rewardUser or, once, give "maybe", and all count
    // as rewarded. This explicit "false" is the sixth and the one that withholds the reward.
    QevSdkCallbacks::ForwardEvent(R"({"name":"OnRewardedAdHiddenEvent","rewardUser":"false"})");
    QevEventExecutor::Pump();
    // a watched ad whose event had one bad field is still rewarded
    EXPECT_EQ(r.hiddenRewards, (std::vector<bool>{true, true, true, true, true, false}));
}

TEST_F(QevBridgeTest, DispatchRules) {
    // An unset handler drops the event without a line.
    {
        engine::LogCapture log;
        QevSdkCallbacks::ForwardEvent(R"({"name":"OnRewardedAdLoadedEvent"})");
        // The empty queue shows that subscribers are looked up when the event arrives, not when
        // the queue is pumped.
        EXPECT_EQ(QevEventExecutor::QueuedCount(), 0u);
        EXPECT_TRUE(log.Entries().empty());
    }
    // Six subscribers: a warning on every dispatch, all six called.
    int calls = 0;
    for (int i = 0; i < 6; ++i)
        QevSdkCallbacks::Rewarded::OnAdClicked.Add([&](const QevAdInfo&) { ++calls; }, "OnClick");
    // Captured after the subscriptions, so both warnings counted below come from dispatch. They
    // name the label given to Add, not the event's JSON name.
    engine::LogCapture log;
    for (int i = 0; i < 2; ++i) QevSdkCallbacks::ForwardEvent(R"({"name":"OnRewardedAdClickedEvent"})");
    QevEventExecutor::Pump();
    EXPECT_EQ(calls, 12);
    EXPECT_EQ(log.Count("Event OnClick has too many subscribers (>5)"), 2u);
    // A throwing main-thread handler does not stop the next queued one; the arrival order holds.
    std::vector<std::string> order;
    // Records before throwing, so a queue that stopped at the exception would leave only "1".
    QevSdkCallbacks::Interstitial::OnAdLoaded.Add([&](const QevAdInfo& i) {
        order.push_back(i.Id);
        if (i.Id == "1") throw std::runtime_error("boom");
    });
    QevSdkCallbacks::ForwardEvent(R"({"name":"OnInterstitialLoadedEvent","id":"1"})");
    QevSdkCallbacks::ForwardEvent(R"({"name":"OnInterstitialLoadedEvent","id":"2"})");
    QevEventExecutor::Pump();
    EXPECT_EQ(order, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(log.Count("Error in event: OnInterstitialLoadedEvent, boom"), 1u);
    // A background handler that throws is logged, never passed to the plugin.
    QevSdkCallbacks::Rewarded::OnAdImpression.Add([](const QevAdInfo&) { throw std::runtime_error("bg"); });
    // An impression handler runs inside this call without a pump, so an uncaught exception would
    // surface right here in the caller.
    EXPECT_NO_THROW(QevSdkCallbacks::ForwardEvent(R"({"name":"OnRewardedAdImpressionEvent"})"));
    EXPECT_EQ(log.Count("Error in event: OnRewardedAdImpressionEvent, bg"), 1u);
    // A subscriber added after the event arrived is not called for it.
    QevSdkCallbacks::ForwardEvent(R"({"name":"OnInterstitialLoadedEvent","id":"3"})");
    int late = 0;
    // The queued call carries the handlers known at forwarding time, so one added between
    // forwarding and pumping is left out.
    QevSdkCallbacks::Interstitial::OnAdLoaded.Add([&](const QevAdInfo&) { ++late; });
    QevEventExecutor::Pump();
    EXPECT_EQ(late, 0);
}

// Makes no call to Pump: the frame loop has to drive the queue once InitializeIfNeeded has run,
// and repeating that call is allowed.
TEST_F(QevBridgeTest, ExecutorRunsFromItsHiddenObjectEachFrame) {
    EXPECT_FALSE(QevEventExecutor::Exists());
    QevEventExecutor::InitializeIfNeeded();
    QevEventExecutor::InitializeIfNeeded();
    EXPECT_TRUE(QevEventExecutor::Exists());
    int ran = 0;
    // The join guarantees that the action is already queued, so the zero below means it is
    // waiting, not that the thread is late. A null action is accepted too.
    std::thread([&] { QevEventExecutor::ExecuteOnMainThread([&] { ++ran; }); }).join();
    QevEventExecutor::ExecuteOnMainThread(nullptr);
    EXPECT_EQ(ran, 0);
    // Two frames, because an action left on the queue after running would bring the count to 2.
    engine::FrameLoop::Main().Run(2);
    EXPECT_EQ(ran, 1);
}

// Four plugin-like threads send mixed events while the main thread pumps and changes subscribers:
// every main-thread event runs once, on the main thread, in its producer's order.
TEST_F(QevBridgeTest, StressFourProducersWhileTheMainThreadPumps) {
    // PerProducer must be a multiple of 8, since the sums below rely on whole cycles of eight
    // messages: four loads, one impression, one hide and two faulty ones. With 2000 that gives
    // 1000 loads, 250 impressions and 250 hides per producer.
    constexpr int Producers = 4;
    constexpr int PerProducer = 2000;
    auto main = std::this_thread::get_id();
    // Needs no lock while the load handler runs on the main thread alone, which offMain verifies.
    // The impressions counter must be atomic, as its handler runs on the producer threads.
    std::vector<std::vector<int>> seen(Producers);
    std::atomic<int> offMain{0};
    std::atomic<int> impressions{0};
    std::atomic<int> hidden{0};
    QevSdkCallbacks::Interstitial::OnAdLoaded.Add([&](const QevAdInfo& info) {
        if (std::this_thread::get_id() != main) ++offMain;
        // Splits an id such as "2:5" into producer 2 and message 5. One digit is read for the
        // producer, so ten is the most this format can hold.
        int producer = info.Id[0] - '0';
        seen[producer].push_back(std::stoi(info.Id.substr(2)));
    });
    QevSdkCallbacks::Rewarded::OnAdImpression.Add([&](const QevAdInfo&) { ++impressions; });
    QevSdkCallbacks::Rewarded::OnAdHidden.Add([&](bool, const QevAdInfo&) {
        if (std::this_thread::get_id() != main) ++offMain;
        ++hidden;
    });
    std::atomic<int> running{Producers};
    std::vector<std::thread> threads;
    for (int p = 0; p < Producers; ++p) {
        threads.emplace_back([p, &running] {
            for (int i = 0; i < PerProducer; ++i) {
                switch (i % 4) {
                    case 0:
                    case 1:
                        QevSdkCallbacks::ForwardEvent(
                            fmt::format(R"({{"name":"OnInterstitialLoadedEvent","id":"{}:{}"}})", p, i));
                        break;
                    case 2:
                        QevSdkCallbacks::ForwardEvent(
                            i % 8 == 2 ? R"({"name":"OnRewardedAdImpressionEvent","revenue":0.1})"
                                       : R"({"name":"OnRewardedAdHiddenEvent"})");
                        break;
                    default:
                        // Messages 3, 11 and 19 are broken JSON, while 7, 15 and 23 have no event
                        // name, so the error path runs alongside good events.
                        QevSdkCallbacks::ForwardEvent(i % 8 == 3 ? "{broken" : R"({"revenue":"NaN"})");
                        break;
                }
            }
            --running;
        });
    }
    int churn = 0;
    std::vector<int> extra;
    // The counter drops after a producer's last forward, so when the loop ends no message is still
    // to come, though some may sit in the queue.
    while (running > 0) {
        QevEventExecutor::Pump();
        // Subscribers come and go on the main thread while producers dispatch.
        if (churn++ % 2 == 0)
            extra.push_back(QevSdkCallbacks::Rewarded::OnAdClicked.Add([](const QevAdInfo&) {}));
        else if (!extra.empty()) {
            QevSdkCallbacks::Rewarded::OnAdClicked.Remove(extra.back());
            extra.pop_back();
        }
        std::this_thread::yield();
    }
    for (auto& t : threads) t.join();
    // Picks up what was queued after the loop's last pump, so it has to follow the joins and
    // precede the checks.
    QevEventExecutor::Pump();
    EXPECT_EQ(offMain.load(), 0);
    EXPECT_EQ(impressions.load(), Producers * PerProducer / 8);
    EXPECT_EQ(hidden.load(), Producers * PerProducer / 8);
    for (int p = 0; p < Producers; ++p) {
        ASSERT_EQ(seen[p].size(), static_cast<size_t>(PerProducer / 2)) << p;
        // Sorted with no equal neighbours means strictly rising; together with the exact size, no
        // load was lost, repeated or overtaken by a later one of its producer.
        EXPECT_TRUE(std::is_sorted(seen[p].begin(), seen[p].end())) << p;
        EXPECT_EQ(std::adjacent_find(seen[p].begin(), seen[p].end()), seen[p].end()) << p;
    }
    EXPECT_EQ(QevEventExecutor::QueuedCount(), 0u);
}

}  // namespace
