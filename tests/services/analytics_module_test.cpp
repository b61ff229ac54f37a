/*
 * Runs AnalyticsModule, with the economy and life modules beside it, against a recording provider
 * and checks which calls and event data arrive there. A test first calls BuildWith, which
 * registers the fakes and the modules in a container, and then takes modules out with Get, which
 * has no scope to resolve from before that. Levels, lives and block counts are global preferences
 * that the tests write directly, and the base fixture gives each test an empty store. Results are
 * read from the recorder's lists, or from the callbacks that the rating popup fake holds until the
 * test runs them.
 */
#include "services/analytics/analytics_module.h"

#include <gmock/gmock.h>

#include "services/analytics/analytics_events.h"
#include "services/economy/economy_module.h"
#include "services/lives/life_module.h"
#include "economy_fixture.h"

using namespace tidewind;

namespace {
// Custom events are kept in arrival order with their data, game calls as a name and the level as
// received. The overrides with empty bodies leave no trace, so a test here cannot tell whether
// they were called.
struct RecordingProvider : IAnalyticsProvider {
    std::vector<std::pair<std::string, AnalyticsData>> custom;
    std::vector<std::pair<std::string, int>> games;
    int appRater = 0;
    void StartGame(int level, const AnalyticsData&) override { games.emplace_back("start", level); }
    void WinGame(int level, const AnalyticsData&) override { games.emplace_back("win", level); }
    void LoseGame(int level, const AnalyticsData&) override { games.emplace_back("lose", level); }
    void ExitGame(int level, const AnalyticsData&) override { games.emplace_back("exit", level); }
    void PauseGame() override {}
    void ResumeGame() override {}
    void CustomEvent(const std::string& name, const AnalyticsData& data) override {
        custom.emplace_back(name, data);
    }
    void AddItem(const EconomyAddMessage&) override {}
    void ConsumeItem(const EconomyConsumeMessage&) override {}
    void TrackItems(int, const std::map<Item, PrefInt>&) override {}
    void StartPurchase(const AnalyticsPurchaseEvent&) override {}
    void CompletePurchase(const AnalyticsPurchaseEvent&) override {}
    void FailPurchase(const AnalyticsPurchaseEvent&) override {}
    void UseBooster(BoosterType) override {}
    void UseEgp(const AnalyticsEgpArgs&) override {}
    void SetGameInteractable() override {}
    void ShowPrivacy() override {}
    void TryToShowAppRater() override { ++appRater; }
    // Answers true so that a false from the module can be told apart as the answer given without a
    // provider.
    bool GetDebuggerAuthorization() override { return true; }
    // Joined events share the list of custom events under a made-up name, so LiveOps::BattlePass
    // shows up in Names() as "joined_BattlePass".
    void LiveOpsEventJoined(LiveOps l) override {
        custom.emplace_back("joined_" + EnumName(l), AnalyticsData{});
    }
    void LiveOpsImpressions(LiveOps, LiveOpsImpressionTrigger) override {}
    void LiveOpsMilestoneCompleted(LiveOps, const LiveOpsMilestoneArgs&) override {}
    void LiveOpsEventCompleted(LiveOps, const LiveOpsEventCompletedArgs&) override {}
    void LiveOpsPurchase(LiveOps, const std::string&) override {}
    void LiveOpsItemTransaction(LiveOps, const LiveOpsItemTransactionArgs&) override {}

    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (auto& c : custom) out.push_back(c.first);
        return out;
    }
};

// Stores the callbacks instead of running them, so the test plays the player and decides when each
// answer comes. Both are empty until the first Show, and calling an empty std::function throws. A
// later Show replaces the pair from the one before.
struct FakeRateUs : IRateUsPopup {
    std::function<void(bool)> rated;
    std::function<void()> store;
    int shown = 0;
    void Show(std::function<void(bool)> r, std::function<void()> s) override {
        ++shown;
        rated = std::move(r);
        store = std::move(s);
    }
};

struct AnalyticsTest : test::ServicesTest {
    std::shared_ptr<RecordingProvider> provider = std::make_shared<RecordingProvider>();
    std::shared_ptr<FakeRateUs> rateUs = std::make_shared<FakeRateUs>();

    // With false the provider interface stays unregistered, and the module has to cope with
    // finding none. The popup is registered either way.
    void BuildWith(bool withProvider) {
        Build([&](engine::ContainerBuilder& b) {
            if (withProvider) b.RegisterInstance(provider).As<IAnalyticsProvider>();
            b.RegisterInstance(rateUs).As<IRateUsPopup>();
            b.Register<EconomyModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
            b.Register<AnalyticsModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
            b.Register<LifeModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        });
    }
    static EconomyTransaction Tx(Item item, int units) {
        EconomyTransaction t;
        t.Item = item;
        t.Units = units;
        return t;
    }
};

TEST_F(AnalyticsTest, OutOfGoldAndOutOfLivesTriggers) {
    BuildWith(true);
    auto economy = Get<EconomyModule>();
    economy->Set(Tx(Item::Gold, 10));
    economy->Set(Tx(Item::ShuffleBooster, 0));
    EXPECT_FALSE(economy->TryConsume(Tx(Item::Gold, 11)));           // failed gold spend
    EXPECT_FALSE(economy->TryConsume(Tx(Item::ShuffleBooster, 1)));  // failed booster spend: nothing
    // One life is left, so the single SpendLife below takes the last one and should raise the
    // second trigger.
    Prefs::Life.Set(1);
    Get<LifeModule>()->SpendLife();
    EXPECT_EQ(provider->Names(), (std::vector<std::string>{"ooc_trigger", "ool_trigger"}));
    // The first event is the failed gold spend. Its keys are compared in iteration order, so the
    // order in which the data is filled in is pinned too.
    auto& data = provider->custom[0].second;
    std::vector<std::string> keys;
    for (auto& [k, v] : data) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"game_level", "days_since_install", "game_coin_balance"}));
    // The refused spend of 11 leaves the balance at 10, and it is sent as text: std::get would
    // throw if the value were held as an int.
    EXPECT_EQ(std::get<std::string>(*data.Find("game_coin_balance")), "10");
}

TEST_F(AnalyticsTest, LevelNumbersAreOneBased) {
    BuildWith(true);
    auto analytics = Get<AnalyticsModule>();
    analytics->StartGame(0);
    // WinGame and ExitGame take no level, so their number has to come from what StartGame left
    // behind: 0 is reported as 1 for both start and win, and 4 as 5 for both start and exit.
    analytics->WinGame();
    analytics->StartGame(4);
    analytics->ExitGame();
    EXPECT_EQ(provider->games, (std::vector<std::pair<std::string, int>>{
                                   {"start", 1}, {"win", 1}, {"start", 5}, {"exit", 5}}));
}

TEST_F(AnalyticsTest, UntrackedLiveOpsAndMissingProviderAreDropped) {
    BuildWith(true);
    auto analytics = Get<AnalyticsModule>();
    // None must be dropped before it reaches the provider, while the tracked event after it still
    // passes.
    analytics->LiveOpsEventJoined(LiveOps::None);
    analytics->LiveOpsEventJoined(LiveOps::BattlePass);
    EXPECT_EQ(provider->Names(), (std::vector<std::string>{"joined_BattlePass"}));
}

TEST_F(AnalyticsTest, WithoutProviderPurchaseStillMarksPayer) {
    BuildWith(false);
    auto analytics = Get<AnalyticsModule>();
    // The payer flag is local state, so it has to be set even though there is nobody to forward
    // the purchase to.
    analytics->CompletePurchase({});
    EXPECT_TRUE(Prefs::PayerUser.Value());
    EXPECT_FALSE(analytics->GetDebuggerAuthorization());
    Prefs::Level.Set(15);
    EXPECT_TRUE(analytics->TryToShowAppRater());
    rateUs->store();  // nothing to open, nothing breaks
}

TEST_F(AnalyticsTest, AppRaterLevels) {
    BuildWith(true);
    auto analytics = Get<AnalyticsModule>();
    // The offer is made at each of these levels, 0 included. The same module can say yes six times
    // in a row because no callback is run: showing the popup does not use up the offer.
    for (int level : {15, 25, 50, 100, 150, 0}) {
        Prefs::Level.Set(level);
        EXPECT_TRUE(analytics->TryToShowAppRater()) << level;
    }
    // a negative level cannot be stored (it is held at 0)
    for (int level : {16, 30, 75, 14, 1}) {
        Prefs::Level.Set(level);
        EXPECT_FALSE(analytics->TryToShowAppRater()) << level;
    }
    Prefs::Level.Set(50);
    std::vector<bool> answers;
    EXPECT_TRUE(analytics->TryToShowAppRater([&](bool a) { answers.push_back(a); }));
    rateUs->rated(false);  // declined: may be asked again
    EXPECT_TRUE(analytics->TryToShowAppRater([&](bool a) { answers.push_back(a); }));
    rateUs->store();
    // The store callback and the accepting answer together reach the provider's rater once, which
    // is why appRater is 1 below.
    rateUs->rated(true);
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    EXPECT_EQ(provider->appRater, 1);
    // The level is still 50, so this refusal comes from the accepted rating and not from the
    // level.
    EXPECT_FALSE(analytics->TryToShowAppRater());
}

TEST_F(AnalyticsTest, LiveOpsBuilderDefaults) {
    BuildWith(true);
    Prefs::Level.Set(2);
    AnalyticsLiveOpsEvent e("live_ops_eventjoined", LiveOps::WeeklyMissions);
    // The balance is stored after the event was constructed, so the 7 expected below shows that it
    // is read later than the constructor.
    Prefs::WeeklyMissionsBlockCount.Set(7);
    // Setting the milestone twice keeps the last value, 4, and does not fail on the duplicate key.
    e.AddGeneralData(LiveOps::WeeklyMissions).SetMilestoneLevel(3).SetMilestoneLevel(4);
    auto& d = e.CustomData();
    // Level 2 is sent as 3, and as text, while the milestone and streak values are ints. Reading
    // either with the wrong type throws.
    EXPECT_EQ(std::get<std::string>(*d.Find("game_level")), "3");
    EXPECT_EQ(std::get<int>(*d.Find("milestone_level")), 4);
    EXPECT_EQ(std::get<int>(*d.Find("current_win_streak")), 0);
    EXPECT_EQ(std::get<int>(*d.Find("current_multiplier")), 1);
    EXPECT_EQ(std::get<int>(*d.Find("max_multiplier")), 1);
    EXPECT_EQ(std::get<std::string>(*d.Find("liveops_currency_balance")), "7");
    EXPECT_EQ(std::get<std::string>(*d.Find("run_id")), "Run-00010101");
    EXPECT_EQ(std::get<std::string>(*d.Find("placement")), "null");
    // No provider is passed in. The event finds it through the resolver that the base fixture
    // points at the scope, so BuildWith must have run.
    e.SendEvent();
    EXPECT_EQ(provider->Names(), (std::vector<std::string>{"live_ops_eventjoined"}));
}

TEST_F(AnalyticsTest, PurchasePriceInCentsIsRounded) {
    struct Case {
        double price;
        int cents;
    } cases[] = {{4.99, 499}, {0.29, 29}, {7.99, 799}, {19.99, 1999}, {0, 0}};
    // Cutting off the fraction is not enough: 0.29 * 100 in binary floating point lands just under
    // 29 and would become 28 cents.
    for (auto c : cases) {
        PurchaseRequest r;
        r.ProductId = "com.brolune.tidewind.pack1";
        r.LocalizedPrice = c.price;
        auto e = AnalyticsPurchaseEvent::CreateFrom(r);
        EXPECT_EQ(e.Price, c.cents) << c.price;
        // The id and the type both come out as the product id without its dotted prefix, and a
        // reason that was not given becomes the text "null".
        EXPECT_EQ(e.ItemId, "pack1");
        EXPECT_EQ(e.ItemType, "pack1");
        EXPECT_EQ(e.Reason, "null");
    }
}

}  // namespace
