/*
 * Tests the rules by which AdsModule shows ads and the promises it makes to its callers. Fakes
 * stand in for the ad provider, the live-ops presenter and the remote config, and the clock is
 * fixed, so a case decides when a show is answered and when an offer closes. A show runs from the
 * gate conditions through the pre-show message to the provider, then back through the caller's
 * callbacks. The last tests cover the no-ads state, which comes from spending or from the stored
 * preference and is passed on to the provider.
 */
#include "services/ads/ads_module.h"

#include "core/data_containers/data.h"
#include "data/remote/remote_config_module.h"
#include "economy_fixture.h"
#include "engine/async/loop_awaiters.h"
#include "services/economy/placements.h"
#include "support/fake_remote_config.h"

using namespace tidewind;
using engine::DateTimeOffset;
using engine::TimeSpan;

namespace {
// Answers each show when the test says so.
struct FakeAds : IAdsProvider {
    bool ready = true;
    int noAdsOn = 0, noAdsOff = 0;
    // Rewarded videos and interstitials share this queue, oldest first.
    std::vector<std::pair<std::string, Watched>> pending;
    void EnableNoAds() override { ++noAdsOn; }
    void DisableNoAds() override { ++noAdsOff; }
    void WatchRewardedVideo(const std::string& p, Watched w) override {
        pending.emplace_back(p, std::move(w));
    }
    void WatchInterstitial(const std::string& p, Watched w) override {
        pending.emplace_back(p, std::move(w));
    }
    bool CanShowInterstitial() override { return ready; }
    void OnRewardedButtonShown(const std::string&) override {}
    // Answers the oldest show and needs at least one waiting. The entry is taken out before the
    // callback runs, because the callback may start another show and so change the vector.
    void Answer(bool result) {
        auto [p, w] = std::move(pending.front());
        pending.erase(pending.begin());
        w(result);
    }
};

// Show finishes at once with a null component, but active stays true until the test clears it.
// That separates an offer having been opened from its having been closed.
struct FakeLiveOps : ILiveOpsPresenter {
    bool active = false;
    std::vector<LiveOps> shown;
    engine::Task<StatefulComponent*> Show(LiveOps l, LiveOpsImpressionTrigger) override {
        shown.push_back(l);
        active = true;
        co_return nullptr;
    }
    bool IsHostActive() const override { return active; }
};

using FakeRemote = test::FakeRemoteConfig;

struct AdsTest : test::ServicesTest {
    // The fakes exist before the container is built, so a test can prepare their state ahead of
    // BuildWith.
    std::shared_ptr<FakeRemote> remote = std::make_shared<FakeRemote>();
    std::shared_ptr<FakeAds> ads = std::make_shared<FakeAds>();
    std::shared_ptr<FakeLiveOps> liveOps = std::make_shared<FakeLiveOps>();
    std::shared_ptr<AdsModule> module;
    DateTimeOffset now = DateTimeOffset::FromUnixTimeSeconds(1'800'000'000);

    std::shared_ptr<DataFlags> flags = std::make_shared<DataFlags>();

    // Without the provider, IAdsProvider is not registered at all, and the module has to work with
    // that. The clock lambda reads now at each call, so later changes to the field take effect.
    void BuildWith(bool withProvider) {
        Build([&](engine::ContainerBuilder& b) {
            if (withProvider) b.RegisterInstance(ads).As<IAdsProvider>();
            b.RegisterInstance(flags).AsSelf();
            b.RegisterInstance(liveOps).As<ILiveOpsPresenter>();
            b.RegisterInstance(remote).As<IRemoteConfigProvider>();
            b.Register<AdsModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        });
        module = Get<AdsModule>();
        module->SetClock([this] { return now; });
    }
    // A player past the first levels and hours.
    void Veteran() {
        // Level 30 and two days since install clear both the level limit and the six-hour limit,
        // so a test using this player is not stopped by either.
        Prefs::Level.Set(30);
        Prefs::InstallTimestamp.Set(now - TimeSpan::FromDays(2));
    }
};

TEST_F(AdsTest, InterstitialGateTable) {
    BuildWith(true);
    struct Case {
        int level;
        double hoursSinceInstall;
        bool payer;
        std::string placement;
        int loseCount;
        bool met;
    } cases[] = {
        {17, 48, false, Placements::LevelWinContinue, 0, false},   // level number 18
        {18, 48, false, Placements::LevelWinContinue, 0, true},    // level number 19
        {30, 5.9, false, Placements::LevelWinContinue, 0, false},  // within six hours of install
        {30, 6, false, Placements::LevelWinContinue, 0, true},
        {30, 48, true, Placements::LevelWinContinue, 0, true},     // payers see them by default
        {30, 48, false, Placements::LevelLoseContinue, 1, false},  // off by default
        {30, 48, false, Placements::LevelExit, 0, false},
        {30, 48, false, Placements::BoosterBuy, 0, true},  // any other placement
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.hoursSinceInstall << "h " << c.placement);
        // Each row writes all four inputs, so nothing is left over from the row before.
        Prefs::Level.Set(c.level);
        // The limit is inclusive: 5.9 hours is too early and exactly 6 is enough.
        Prefs::InstallTimestamp.Set(now - TimeSpan::FromHours(c.hoursSinceInstall));
        Prefs::PayerUser.Set(c.payer);
        // Losses are counted per level, so the key is built from the row's level, such as
        // level_30_lose_count.
        PrefInt(fmt::format("level_{}_lose_count", c.level)).Set(c.loseCount);
        EXPECT_EQ(module->AreInterstitialConditionsMet(c.placement), c.met);
    }
}

TEST_F(AdsTest, LoseContinueShowsAfterTheFirstLossOnlyWhenSwitchedOn) {
    // Placed before the build, so it applies from the module's start.
    remote->items["InterstitialAdsConfig"] =
        R"({"ShowOnLevelLoseContinue": true, "ShowForPayerUser": false})";
    BuildWith(true);
    Veteran();
    PrefInt loses("level_30_lose_count");
    loses.Set(1);
    EXPECT_TRUE(module->AreInterstitialConditionsMet(Placements::LevelLoseContinue));
    loses.Set(2);
    EXPECT_FALSE(module->AreInterstitialConditionsMet(Placements::LevelLoseContinue));
    Prefs::PayerUser.Set(true);
    // Checked on BoosterBuy, which a non-payer passes by default. LevelLoseContinue is already
    // refused by the second loss and would prove nothing about payers.
    EXPECT_FALSE(module->AreInterstitialConditionsMet(Placements::BoosterBuy));
}

// The caller is paid before the message goes out, so a subscriber that reacts to the message sees
// the reward already given.
TEST_F(AdsTest, RewardedVideoCallsBackThenAnnounces) {
    BuildWith(true);
    std::vector<std::string> order;
    auto sub = Bus().Subscribe<RewardedVideoPostShowMessage>([&](const RewardedVideoPostShowMessage& m) {
        order.push_back("message " + m.Placement + (m.Watched ? " true" : " false"));
    });
    module->WatchRewardedVideo(Placements::RefillLives,
                               [&](bool w) { order.push_back(w ? "watched" : "skipped"); });
    EXPECT_TRUE(order.empty());
    ads->Answer(true);
    EXPECT_EQ(order, (std::vector<std::string>{"watched", "message refill_lives true"}));
}

TEST_F(AdsTest, ARewardedAnswerThatComesTwicePaysOnce) {
    BuildWith(true);
    // The second answer comes once as a repeated true and once as a false after the true; neither
    // may pay again or send another message.
    for (bool second : {true, false}) {
        SCOPED_TRACE(second);
        int paid = 0, answers = 0;
        auto sub = Bus().Subscribe<RewardedVideoPostShowMessage>([&](const RewardedVideoPostShowMessage&) { ++answers; });
        module->WatchRewardedVideo(Placements::RefillLives, [&](bool w) { paid += w ? 1 : 0; });
        // Copied before Answer, which moves the callback out of the queue.
        auto callback = ads->pending.front().second;
        ads->Answer(true);
        callback(second);  // the provider's late close
        EXPECT_EQ(paid, 1);
        EXPECT_EQ(answers, 1);
    }
}

TEST_F(AdsTest, WithoutProviderEveryCallerHearsBack) {
    BuildWith(false);
    // The player clears the level and time limits, so the refusal below comes from the absent
    // provider and not from the gate.
    Veteran();
    std::vector<std::string> calls;
    module->WatchRewardedVideo(Placements::BoosterBuy,
                               [&](bool w) { calls.push_back(w ? "rv true" : "rv false"); });
    module->WatchInterstitial(
        Placements::LevelWinContinue, [&](bool w) { calls.push_back(w ? "int true" : "int false"); },
        [&] { calls.push_back("completed"); });
    // All three calls arrive before any frame runs. A screen waiting on its callback would
    // otherwise stay blocked.
    EXPECT_EQ(calls, (std::vector<std::string>{"rv false", "int false", "completed"}));
    EXPECT_FALSE(module->CanShowInterstitial());
    // The preference is written even with no provider to tell.
    module->EnableNoAds();
    EXPECT_TRUE(Prefs::NoAds.Value());
}

TEST_F(AdsTest, InterstitialWaitsForPreShowAndOpensTheNoAdsOfferOnTheFirstWatch) {
    BuildWith(true);
    Veteran();
    // Left open for now: the module awaits the subscriber's task before it asks the provider.
    engine::TaskCompletionSource<> adBreak;
    auto sub = Bus().SubscribeAsync<InterstitialPreShowMessage>(
        [&](const InterstitialPreShowMessage&, engine::CancellationToken) { return adBreak.GetTask(); });
    std::vector<std::string> calls;
    module->WatchInterstitial(
        Placements::LevelWinContinue, [&](bool w) { calls.push_back(w ? "watched" : "not"); },
        [&] { calls.push_back("completed"); });
    EXPECT_TRUE(ads->pending.empty());  // the ad break holds it
    // Completing the source resumes the module right here, so the request is in the queue on the
    // next line without a frame.
    adBreak.TrySetResult();
    ASSERT_EQ(ads->pending.size(), 1u);
    ads->Answer(true);
    EXPECT_EQ(Prefs::WatchedInterstitialCount.Value(), 1);
    EXPECT_EQ(liveOps->shown, (std::vector<LiveOps>{LiveOps::NoAdsOffer}));
    // A few frames pass to show that completion waits for the offer to close and not merely for it
    // to open.
    engine::FrameLoop::Main().Run(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"watched"}));  // the offer is still up
    liveOps->active = false;
    // The module notices the closed offer in the frame loop, so completion needs frames to run
    // after the flag is cleared.
    engine::FrameLoop::Main().Run(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"watched", "completed"}));

    // The second watch offers nothing; an unwatched one does not count.
    module->WatchInterstitial(Placements::LevelWinContinue, {}, [&] { calls.push_back("completed"); });
    ads->Answer(false);
    EXPECT_EQ(Prefs::WatchedInterstitialCount.Value(), 1);
    EXPECT_EQ(liveOps->shown.size(), 1u);
    EXPECT_EQ(calls.back(), "completed");
}

// With no ad ready the caller's completion still runs, exactly once and inside the call, and the
// provider is not asked for a show.
TEST_F(AdsTest, NotReadyCompletesAtOnce) {
    BuildWith(true);
    Veteran();
    ads->ready = false;
    int completed = 0;
    module->WatchInterstitial(Placements::LevelWinContinue, {}, [&] { ++completed; });
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(ads->pending.empty());
}

TEST_F(AdsTest, SpendingThresholdInCents) {
    struct Case {
        float spending;
        // The flag switches the spending rule off: 100.0 is far above the threshold, yet no-ads
        // stays off.
        bool flag;
        bool noAds;
    } cases[] = {{7.99f, false, true}, {7.98f, false, false}, {100.0f, true, false}};
    for (auto c : cases) {
        SCOPED_TRACE(c.spending);
        // Each row gets a full new fixture, because the spending check runs during the build and
        // its result is stored in a preference.
        TearDown();
        SetUp();
        Prefs::TotalPurchaseSpending.Set(c.spending);
        // as the data installer registers them: one flag among others
        flags->Flags = c.flag ? std::vector<std::string>{"other", "ombrix_shop"} : std::vector<std::string>{};
        BuildWith(true);
        EXPECT_EQ(Prefs::NoAds.Value(), c.noAds);
    }
}

TEST_F(AdsTest, PurchaseCompleteRerunsTheSpendingCheck) {
    BuildWith(true);
    EXPECT_FALSE(Prefs::NoAds.Value());
    // The check made during the build has already passed with no-ads off, so the change below can
    // come from the purchase message alone.
    Prefs::TotalPurchaseSpending.Set(9.99f);
    Bus().Publish(PurchaseCompleteMessage{PurchaseResult::Completed, ""});
    EXPECT_TRUE(Prefs::NoAds.Value());
    // The provider is told once, not again for each check.
    EXPECT_EQ(ads->noAdsOn, 1);
}

TEST_F(AdsTest, StoredNoAdsReachesTheProviderAfterARestart) {
    // Stored before the build, as a restart would find it; the provider hears of it during
    // start-up with no further call.
    Prefs::NoAds.Set(true);
    BuildWith(true);
    EXPECT_EQ(ads->noAdsOn, 1);
    // Turning it off has to reach both places, the stored preference and the provider.
    module->DisableNoAds();
    EXPECT_FALSE(Prefs::NoAds.Value());
    EXPECT_EQ(ads->noAdsOff, 1);
}

}  // namespace
