/*
 * Feeds ad and game events to the signals module and checks the JSON it hands to the ad network
 * plugin. Initialize sends a first payload and, with consent, starts observing; a load request
 * then collects a fresh one, so tests raise their events, raise a load request and read the last
 * payload. Totals and ad records also go to the preference store, which a simulated restart reads
 * back. Some values are saved on the main thread, so a frame has to run before a restart.
 */
#include "sdk/qev/qev_signals.h"

#include <gtest/gtest.h>

#include "engine/prefs/player_prefs.h"
#include "platform/adnetwork/ad_network_plugin.h"
#include "sdk/facade/sdk_extensions.h"
#include "sdk/qev/qev_sdk.h"
#include "sdk_fixture.h"

using namespace tidewind;
using namespace tidewind::qev;
using Json = nlohmann::ordered_json;
using platform::SdkEvent;
using platform::SdkEventArgs;

namespace {
struct QevSignalsTest : test::SdkFixture {
    engine::DateTimeOffset now{2026, 5, 1, 10, 0, 0, engine::TimeSpan()};
    void SetUp() override {
        SdkFixture::SetUp();
        QevSignalsClock::Now = [this] { return now; };
        InitSdk();
        Sdk().Session().Id = "session-1";
        Sdk().Session().Count = 1;
    }
    void TearDown() override {
        // The test's clock captures this, so it is replaced before the fixture goes away.
        QevSignalsClock::Now = [] { return engine::DateTimeOffset::UtcNow(); };
        SdkFixture::TearDown();
    }
    // Gives JSON null when nothing has been collected. The ordered type keeps the keys as sent, so
    // comparing dumps checks their order too.
    static Json Last() {
        return Json::parse(QevPublisherSignals::GetLastCollectedSignals().value_or("null"));
    }
    static SdkEventArgs Ad(const std::string& id) {
        SdkEventArgs a;
        a.ImpressionId = id;
        a.NetworkName = "qev";
        a.CreativeId = "c-" + id;
        a.InterstitialCpm = 2.5;
        a.RewardedCpm = 4.0;
        a.DurationMs = 15900;
        return a;
    }
    // Carries no impression id, so format and revenue are all the module gets to assign the money
    // to an ad.
    static SdkEventArgs Impression(const char* format, double revenue) {
        SdkEventArgs a;
        a.AdUnitFormat = format;
        a.Revenue = revenue;
        return a;
    }
    // A new process over the same preference store.
    void Restart() {
        // Clears what is held in memory but leaves the store and the test clock alone.
        QevPublisherSignals::Reset();
        Sdk().Reset();
        InitSdk();
        Sdk().Session().Id = "session-2";
        Sdk().Session().Count = 2;
    }
};

TEST_F(QevSignalsTest, WithoutConsentOnlyTheEngineVersionAndNothingObserved) {
    QevPublisherSignals::Initialize(false, true);
    EXPECT_EQ(QevPublisherSignals::GetLastCollectedSignals(), R"({"engine_version":"7.14.2"})");
    Sdk().Raise(SdkEvent::RewardedLoadRequest, Ad("rv-1"));
    // The one entry is the payload sent by Initialize; the load request added none.
    EXPECT_EQ(platform::AdNetworkPlugin::Instance().SignalsReceived().size(), 1u);
}

TEST_F(QevSignalsTest, GoldenSignalsWithConsentOnAFixedClock) {
    Sdk().SetPremium(true);
    // The second product has an empty price and currency, and its golden entry leaves both keys
    // out instead of sending empty strings.
    Sdk().SetPurchasedProducts({{"com.brolune.tidewind.pack1", "Consumable", "1,99 €", "EUR", true},
                                {"com.brolune.tidewind.noad", "NonConsumable", "", "", false}});
    QevPublisherSignals::Initialize(true, false);
    // Moved after Initialize, so session_start_date stays at 10:00:00 while total_time reads 42.
    now = now.AddSeconds(42);
    Sdk().Raise(SdkEvent::RewardedLoadRequest, Ad("rv-1"));
    auto launch = engine::DateTimeOffset::TryParse(Sdk().Storage().FirstLaunchDate)->ToUniversalTime();
    Json golden = Json::parse(R"({
      "engine_version": "tidewind-engine 1.0.0", "pivora_version": "7.14.2", "plugin_version": "1.1.0",
      "session_id": "session-1", "install_date": "INSTALL", "session_start_date": "2026-05-01T10:00:00.000Z",
      "app_open_count_since_install": 1, "session_count_since_install": 1, "oan_user_id": "USER",
      "game_count_since_install": 0, "game_count": 0, "perf_metrics": {"bad_frames": 0, "terrible_frames": 0},
      "game_count_success": 0, "play_time": 0, "total_time": 42, "attribution": {},
      "fs_load_index": 1, "rv_load_index": 1, "fs_count_since_install": 0, "rv_count_since_install": 0,
      "fs_click_count_since_install": 0, "rv_click_count_since_install": 0,
      "rev_gen": {"fs": 0.0, "rv": 0.0}, "rev_gen_since_install": {"fs": 0.0, "rv": 0.0},
      "oan_impression_id": "rv-1", "oan_rv_impression_id": "rv-1", "count_req": 1,
      "has_last_click": {"fs": 0, "rv": 0}, "last_x_session_desc": [], "prev_x_session_desc": [],
      "first_x_session_desc": [], "has_skip_prior_rv": 0,
      "purchase_since_install": [{"id": "com.brolune.tidewind.pack1", "type": "Consumable", "price": "1,99 €",
                                  "currency": "EUR"},
                                 {"id": "com.brolune.tidewind.noad", "type": "NonConsumable"}],
      "is_premium": 1})");
    // INSTALL and USER hold the place of values read from the SDK. Assigning to an existing key
    // keeps its position, so the order check still works.
    golden["install_date"] = pivora::DateTimeExtension::ToIsoFormat(launch);
    golden["oan_user_id"] = Sdk().GetUserId();
    EXPECT_EQ(Last().dump(1), golden.dump(1));
    EXPECT_EQ(platform::AdNetworkPlugin::Instance().SignalsReceived().back(), Last().dump());
}

TEST_F(QevSignalsTest, AppSideCountsGamesPerfAttributionAndSessions) {
    QevPublisherSignals::Initialize(true, false);
    pivora::GameFinishedParameters won;
    won.status = true;
    won.gameDuration = 65400;
    pivora::Pivora::OnGameFinished(won);
    pivora::GameFinishedParameters lost;
    // With status left at its default the game counts as played but not won. 65400 and 1500 ms
    // make 66.9 seconds, which play_time reports as 66.
    lost.gameDuration = 1500;
    pivora::Pivora::OnGameFinished(lost);
    SdkEventArgs perf;
    perf.BadFrames = 3;
    perf.TerribleFrames = 1;
    Sdk().Raise(SdkEvent::PerformanceMetrics, perf);
    // The first field goes out as mmp_id, outside the attribution object; the empty and the absent
    // field at the end leave no key.
    Sdk().SetAttributionData({"mmp-7", "organic", "spring", "cpi", "", std::nullopt});
    Sdk().Raise(SdkEvent::InterstitialLoadRequest, Ad("fs-1"));
    auto s = Last();
    EXPECT_EQ(s["play_time"], 66);
    EXPECT_EQ(s["game_count_success"], 1);
    EXPECT_EQ(s["game_count"], 2);
    EXPECT_EQ(s["perf_metrics"]["bad_frames"], 3);
    EXPECT_EQ(s["mmp_id"], "mmp-7");
    EXPECT_EQ(s["attribution"],
              Json::parse(R"({"network":"organic","campaign":"spring","cost_type":"cpi"})"));
    EXPECT_FALSE(s.contains("prev_session_start_date"));
    EXPECT_FALSE(s.contains("appstore_id"));
    engine::FrameLoop::Main().Run(1);  // the attribution is saved on the main thread

    Restart();
    now = now.AddHours(1);
    QevPublisherSignals::Initialize(true, false);
    s = Last();
    EXPECT_EQ(s["prev_session_start_date"], "2026-05-01T10:00:00.000Z");
    EXPECT_EQ(s["game_count"], 0);
    EXPECT_EQ(s["game_count_since_install"], 2);
    EXPECT_EQ(s["attribution"]["campaign"], "spring");
}

TEST_F(QevSignalsTest, AdRecordsMergePersistAndKeepTheirLimits) {
    QevPublisherSignals::Initialize(true, false);
    auto load = Ad("rv-1");
    Sdk().Raise(SdkEvent::RewardedLoaded, load);
    Sdk().Raise(SdkEvent::RewardedShown, load);
    Sdk().Raise(SdkEvent::ImpressionTracked, Impression("RewardedVideo", 0.02));
    // Banner revenue stays out of the rewarded total, which remains 0.02 and not 9.02.
    Sdk().Raise(SdkEvent::ImpressionTracked, Impression("Banner", 9));
    auto close = load;
    close.Rewarded = false;
    now = now.AddSeconds(20);
    // Rewarded set to false makes this close a skip. The record takes its date from the close,
    // 10:00:20, and its cpm becomes the tracked 0.02 in place of the 4.0 from loading.
    Sdk().Raise(SdkEvent::RewardedClosed, close);
    // A second close without a fresh impression adds no revenue again.
    Sdk().Raise(SdkEvent::RewardedClosed, close);
    Sdk().Raise(SdkEvent::InterstitialClicked, Ad("fs-1"));
    Sdk().Raise(SdkEvent::InterstitialClicked, Ad("fs-1"));
    Sdk().Raise(SdkEvent::InterstitialDismissed, Ad("fs-1"));
    Sdk().Raise(SdkEvent::RewardedLoadRequest, Ad("rv-2"));
    engine::FrameLoop::Main().Run(1);
    auto s = Last();
    // Events with the same impression id merge into one record, so rv-1 and fs-1 give two; rv-2
    // was only requested and has none.
    ASSERT_EQ(s["last_x_session_desc"].size(), 2u);
    auto rv = s["last_x_session_desc"][0];
    EXPECT_EQ(rv["placement"], "rv");
    EXPECT_EQ(rv["is_shown"], 1);
    // 15900 ms is cut to whole seconds, not rounded to 16.
    EXPECT_EQ(rv["duration"], 15);
    EXPECT_EQ(rv["date"], "2026-05-01T10:00:20.000Z");
    EXPECT_EQ(rv["cpm"], 0.02);
    EXPECT_EQ(rv["is_skipped"], 1);
    EXPECT_EQ(s["rev_gen"]["rv"], 0.02);
    EXPECT_EQ(s["has_skip_prior_rv"], 1);
    EXPECT_EQ(s["fs_click_count_since_install"], 2);
    EXPECT_EQ(s["has_last_click"]["fs"], 1);
    // The index starts at 1 and moved on when rv-1 loaded; a request alone, as for rv-2, does not
    // move it.
    EXPECT_EQ(s["rv_load_index"], 2);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("fs_click_count_key"), 2);

    // A rewarded video shown next clears the skip flag.
    Sdk().Raise(SdkEvent::RewardedShown, Ad("rv-2"));
    Sdk().Raise(SdkEvent::RewardedLoadRequest, Ad("rv-3"));
    EXPECT_EQ(Last()["has_skip_prior_rv"], 0);

    // Both lists hold 20 records. The recent one drops its oldest and ends up with fs-x5 to
    // fs-x24, while the first one stops growing once full and so still begins with the rewarded
    // ad.
    for (int i = 0; i < 25; ++i) Sdk().Raise(SdkEvent::InterstitialLoaded, Ad("fs-x" + std::to_string(i)));
    Sdk().Raise(SdkEvent::InterstitialLoadRequest, Ad("fs-y"));
    s = Last();
    ASSERT_EQ(s["last_x_session_desc"].size(), 20u);
    EXPECT_EQ(s["last_x_session_desc"][19]["crea_id"], "c-fs-x24");
    ASSERT_EQ(s["first_x_session_desc"].size(), 20u);
    EXPECT_EQ(s["first_x_session_desc"][0]["placement"], "rv");

    // The next run reads this run's queue as the previous one, and the totals carry on.
    engine::FrameLoop::Main().Run(1);
    Restart();
    QevPublisherSignals::Initialize(true, false);
    s = Last();
    EXPECT_EQ(s["prev_x_session_desc"].size(), 20u);
    EXPECT_EQ(s["last_x_session_desc"].size(), 0u);
    EXPECT_EQ(s["rev_gen_since_install"]["rv"], 0.02);
    EXPECT_EQ(s["rev_gen"]["rv"], 0.0);
    EXPECT_EQ(s["fs_click_count_since_install"], 2);
}

TEST_F(QevSignalsTest, StoredRecordsAreTruncatedAndBadTextReadsEmpty) {
    // The limit of 20 also applies when stored records are read, not just when new ones are added.
    // In the revenue text, "x" and -3 both read as 0.
    Json many = Json::array();
    for (int i = 0; i < 30; ++i)
        many.push_back({{"Id", std::to_string(i)}, {"Placement", "fs"}, {"IsShown", true}});
    engine::PlayerPrefs::SetString("first_ad_sessions_key", many.dump());
    engine::PlayerPrefs::SetString("prev_ad_session_key", "{not json");
    engine::PlayerPrefs::SetString("total_ads_revenue_key", R"({"FsAmount":"x","RvAmount":-3})");
    EXPECT_EQ(QevSignalsHelper::GetAdsSession("first_ad_sessions_key").size(), 20u);
    EXPECT_TRUE(QevSignalsHelper::GetAdsSession("prev_ad_session_key").empty());
    EXPECT_TRUE(QevSignalsHelper::GetAdsSession("missing").empty());
    QevPublisherSignals::Initialize(true, false);
    auto s = Last();
    EXPECT_EQ(s["first_x_session_desc"].size(), 20u);
    EXPECT_EQ(s["rev_gen_since_install"]["fs"], 0.0);
    EXPECT_EQ(s["rev_gen_since_install"]["rv"], 0.0);
}

TEST_F(QevSignalsTest, ConsentWithdrawnStopsObserving) {
    QevPublisherSignals::Initialize(true, false);
    QevPublisherSignals::Initialize(true, false);  // same consent: sent again, not subscribed twice
    Sdk().Raise(SdkEvent::RewardedLoadRequest, Ad("rv-1"));
    // A double subscription would count this single request twice and give 2.
    EXPECT_EQ(Last()["count_req"], 1);
    QevPublisherSignals::Initialize(false, false);
    EXPECT_EQ(QevPublisherSignals::GetLastCollectedSignals(), R"({"engine_version":"7.14.2"})");
    // Taken after the withdrawal has sent its own reduced payload, so an equal count later means
    // that the ad event sent nothing.
    size_t sent = platform::AdNetworkPlugin::Instance().SignalsReceived().size();
    Sdk().Raise(SdkEvent::RewardedLoadRequest, Ad("rv-2"));
    EXPECT_EQ(platform::AdNetworkPlugin::Instance().SignalsReceived().size(), sent);
}

TEST(QevAdDataTest, UpdateKeepsOwnValuesUnlessAbsent) {
    QevAdData loaded{"1", "rv", "qev", 4.0, "c", "", false, std::nullopt, std::nullopt, std::nullopt, "d1"};
    QevAdData closed{"1", "rv", "", std::nullopt, "c2", "r", true, false, 15, true, "d2"};
    // Empty strings and absent optionals in the argument leave the old value, so the network stays
    // "qev" and the cpm 4.0. False is a value, not an absence, so is_clicked goes out as 0.
    loaded.Update(&closed);
    EXPECT_EQ(loaded.AdNetwork, "qev");
    EXPECT_EQ(loaded.Cpm, 4.0);
    EXPECT_EQ(loaded.CreativeId, "c2");
    EXPECT_TRUE(loaded.IsShown);
    EXPECT_EQ(loaded.Duration, 15);
    EXPECT_EQ(loaded.Date, "d2");
    // A null record is accepted and changes nothing. The signal writes flags as 0 or 1 and leaves
    // out the record's id.
    loaded.Update(nullptr);
    EXPECT_EQ(
        loaded.ToSignal().dump(),
        R"({"placement":"rv","crea_id":"c2","review_crea_id":"r","ad_network":"qev","cpm":4.0,"date":"d2","duration":15,"is_shown":1,"is_clicked":0,"is_skipped":1})");
}

}  // namespace
