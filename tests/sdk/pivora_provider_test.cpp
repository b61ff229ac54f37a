/*
 * Drives PivoraProvider through a real dependency container and checks the events that reach the
 * SDK. Each test starts with an initialised SDK, the shipped sheets and a scope holding the
 * provider with the economy and analytics modules. Calls such as StartGame, ConsumeItem and
 * WinGame feed the provider, and TrackedNamed returns the resulting events as JSON to compare.
 * Counters gathered during a level show up in its finish event, while preferences outlive the
 * scope, which lets one test imitate a restart. Ad answers arrive through the main frame loop, so
 * those tests have to run it.
 */
#include "sdk/providers/pivora_provider.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/prefs/prefs.h"
#include "data/sheet_test_support.h"
#include "engine/log/log.h"
#include "platform/browser/url_opener.h"
#include "sdk/facade/debugger.h"
#include "sdk_fixture.h"
#include "services/analytics/analytics_module.h"
#include "services/debug/debug_messages.h"
#include "services/economy/economy_module.h"

using namespace tidewind;
using Json = nlohmann::ordered_json;

namespace {
// The sheets are kept apart from the scope so that a second scope can be built from the same data.
struct PivoraProviderTest : test::SdkFixture {
    std::shared_ptr<engine::LifetimeScope> scope;
    std::shared_ptr<SheetContainer> sheets;
    std::shared_ptr<PivoraProvider> provider;

    // The order matters: BuildScope registers the sheets, so they must be baked first, and the
    // provider is resolved from the finished scope.
    void SetUp() override {
        SdkFixture::SetUp();
        InitSdk();
        sheets = test::Bake(test::ShippedResources());
        ASSERT_TRUE(sheets);
        scope = BuildScope();
        provider = scope->Resolve<PivoraProvider>();
    }
    std::shared_ptr<engine::LifetimeScope> BuildScope() {
        engine::ContainerBuilder b;
        engine::RegisterMessageBus(b);
        b.RegisterInstance(sheets).AsSelf();
        b.Register<PivoraProvider>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        b.Register<EconomyModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        b.Register<AnalyticsModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        auto built = b.Build();
        // The resolver holds a raw pointer to the scope and does not keep it alive. Whoever
        // disposes the scope must build a new one or clear the resolver, as TearDown does.
        AnalyticsRoot::Resolver = [s = built.get()]() -> engine::IObjectResolver* { return s; };
        return built;
    }
    void TearDown() override {
        provider.reset();
        // The scope is still null if SetUp stopped at its sheet assertion, hence the check. The
        // provider reference is dropped first so that the fixture does not hold it past the
        // scope's disposal.
        if (scope) scope->Dispose();
        AnalyticsRoot::Resolver = nullptr;
        SdkFixture::TearDown();
    }
    // Takes the newest finish event, so at least one must have been sent before the call.
    Json LastFinished() { return TrackedNamed("game_finished").back(); }
};

// Builds a spending message. The new amount is taken as given and not worked out from the units,
// so callers pass matching pairs such as 100 spent leaving 900, then 50 leaving 850.
EconomyConsumeMessage Consume(Item item, int units, int newAmount) {
    EconomyConsumeMessage m;
    m.Transaction.Item = item;
    m.Transaction.Units = units;
    m.NewAmount = newAmount;
    return m;
}

TEST_F(PivoraProviderTest, LevelStartContextKeepsItsOrderAndDefaults) {
    struct Case {
        AnalyticsData data;
        Json colors, mechanicsCount, mechanics;
        float objectives;
    };
    // The first row gives no data and expects zeros and the text "[]". The second lists its
    // entries in a different order from the expected keys, so the output order has to come from
    // the provider.
    const Case cases[] = {
        {{}, 0, 0, "[]", 0},
        {{{"mechanics", std::string("[ice, tunnel]")},
          {"number_of_colors", 4},
          {"number_of_objectives", 7},
          {"number_of_mechanics", 2}},
         4,
         2,
         "[ice, tunnel]",
         7},
    };
    for (const auto& c : cases) {
        provider->StartGame(3, c.data);
        auto started = TrackedNamed("game_started").back();
        EXPECT_EQ(started["level"], "3");
        EXPECT_EQ(started["numberOfObjectives"], c.objectives);
        EXPECT_EQ(started["levelMoves"], 0);
        auto context = started["eventContextProperties"];
        // Compares the keys as a list because their order is part of the contract. The number of
        // objectives is a field of the event itself and must not appear among them.
        EXPECT_EQ(Keys(context), (std::vector<std::string>{"level_funnel", "number_of_colors",
                                                           "number_of_mechanics", "mechanics"}));
        EXPECT_EQ(context["level_funnel"], LevelFunnelConfig{}.Name);
        EXPECT_EQ(context["number_of_colors"], c.colors);
        EXPECT_EQ(context["number_of_mechanics"], c.mechanicsCount);
        EXPECT_EQ(context["mechanics"], c.mechanics);
    }
    // Before the SDK has finished initialising, the report still goes, with the one error line.
    SdkFixture::Fresh();
    engine::LogCapture log;
    pivora::Pivora::OnGameStarted({});
    EXPECT_EQ(log.Count("[Pivora] OnGameStarted is called too early."), 1u);
    // The loop already sent two starts, so a count of one also shows that Fresh cleared the
    // earlier events.
    EXPECT_EQ(TrackedNamed("game_started").size(), 1u);
}

TEST_F(PivoraProviderTest, LevelEndContextOrderAndCounters) {
    Prefs::PayerUser.Set(true);
    Prefs::TotalShopOpen.Set(4);
    Prefs::Life.Set(3);
    provider->StartGame(5, {{"number_of_colors", 3}, {"mechanics", std::string("[ice]")}});
    provider->UseBooster(BoosterType::Capacity);
    provider->UseBooster(BoosterType::Capacity);
    provider->UseBooster(BoosterType::Undo);
    // Only gold counts as soft currency used: 100 + 50 = 150. The life spent below and the 500
    // gold added later leave that sum alone.
    provider->ConsumeItem(Consume(Item::Gold, 100, 900));
    provider->ConsumeItem(Consume(Item::Gold, 50, 850));
    provider->ConsumeItem(Consume(Item::Life, 1, 2));
    EconomyAddMessage add;
    add.Transaction.Item = Item::Gold;
    add.Transaction.Units = 500;
    provider->AddItem(add);
    // One message with each flag value: both count in egpsUsed, but just one in egpsRvUsed.
    provider->UseEgp({true});
    provider->UseEgp({false});
    // The coin balance joins the "golds" text with the gold reward: 30 + 20 = 50. The remaining
    // carrier count becomes objectivesLeft.
    provider->WinGame(5, {{"golds", std::string("30")},
                          {"rewards", std::vector<RewardInfo>{{Item::Gold, 20},
                                                              {Item::BattlePassKey, 2},
                                                              {Item::BattlePassKey, 1},
                                                              {Item::CollectionBarToken, 4}}},
                          {"remaining_carrier_count", 2}});

    auto end = LastFinished();
    EXPECT_EQ(end["status"], true);
    EXPECT_EQ(end["gameEndReason"], "won");
    EXPECT_EQ(end["softCurrencyUsed"], 150.0f);
    EXPECT_EQ(end["egpsUsed"], 2);
    EXPECT_EQ(end["egpsRvUsed"], 1);
    EXPECT_EQ(end["nbInGameBoostersUsed"], 3);
    EXPECT_EQ(end["objectivesLeft"], 2);
    EXPECT_EQ(end["movesUsed"], 0);
    auto context = end["eventContextProperties"];
    EXPECT_EQ(
        Keys(context),
        (std::vector<std::string>{
            "is_payer_user", "nb_shop_open", "max_win_streak", "booster_name", "life_balance",
            "endless_life_balance", "level_funnel", "number_of_colors", "number_of_mechanics", "mechanics",
            "battle_pass_tokens_collected", "collection_bar_tokens_collected", "coin_balance", "booster_1",
            "booster_2", "booster_3", "booster_1_balance", "booster_2_balance", "booster_3_balance"}));
    EXPECT_EQ(context["is_payer_user"], 1);
    EXPECT_EQ(context["nb_shop_open"], 4);
    // The value comes from the preference set above. The life message carried a new amount of 2,
    // and that is not what gets reported.
    EXPECT_EQ(context["life_balance"], 3);
    EXPECT_EQ(context["endless_life_balance"], "0");
    // WinGame was given no colours or mechanics, so these are the values remembered from
    // StartGame. The number of mechanics was left out there too and falls back to 0.
    EXPECT_EQ(context["number_of_colors"], 3);
    EXPECT_EQ(context["number_of_mechanics"], 0);
    EXPECT_EQ(context["mechanics"], "[ice]");
    EXPECT_EQ(context["coin_balance"], 50);
    EXPECT_EQ(context["battle_pass_tokens_collected"], 3);  // two entries of one token item add up
    // Capacity was used twice and Undo once, which fills slots 1 and 3. Slot 2 is still reported,
    // as 0, and the three uses add up to nbInGameBoostersUsed.
    EXPECT_EQ(context["booster_1"], 2);
    EXPECT_EQ(context["booster_2"], 0);
    EXPECT_EQ(context["booster_3"], 1);

    // Without custom data: no coin balance, no token keys, no objectives left.
    provider->StartGame(6, {});
    provider->LoseGame(6, {});
    end = LastFinished();
    EXPECT_EQ(end["gameEndReason"], "lost");
    EXPECT_EQ(end["objectivesLeft"], 0);
    // The 150 spent in level 5 must not carry over into level 6.
    EXPECT_EQ(end["softCurrencyUsed"], 0.0f);
    EXPECT_FALSE(end["eventContextProperties"].contains("coin_balance"));
    EXPECT_FALSE(end["eventContextProperties"].contains("battle_pass_tokens_collected"));
    // A "golds" text that is no number counts as 0, never throws.
    provider->ExitGame(6, {{"golds", std::string("lots")}});
    // The exit follows the loss without another StartGame and still produces its own finish event.
    EXPECT_EQ(LastFinished()["gameEndReason"], "exit");
    EXPECT_EQ(LastFinished()["eventContextProperties"]["coin_balance"], 0);
}

TEST_F(PivoraProviderTest, ItemTransactionsCarryDirectionBalanceAndCurrency) {
    EconomyAddMessage add;
    add.Transaction.Item = Item::Gold;
    add.Transaction.ItemType = ItemType::SoftCurrency;
    add.Transaction.Units = 30;
    add.Transaction.Placement = "shop";
    add.Transaction.LevelNumber = 4;
    add.NewAmount = 130;
    provider->AddItem(add);
    // This message sets no item type, placement or level. The report then says "consumable" and
    // leaves the level text empty, where the first message gives "4".
    provider->ConsumeItem(Consume(Item::Life, 1, 4));
    auto lines = TrackedNamed("item_transaction");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["itemType"], "soft_currency");
    EXPECT_EQ(lines[0]["transactionType"], "In");
    // The balance is the message's new amount, 130, and not the 30 units that were added.
    EXPECT_EQ(lines[0]["balance"], 130.0);
    EXPECT_EQ(lines[0]["level"], "4");
    EXPECT_EQ(lines[0]["unitCost"], 0.0);
    EXPECT_EQ(lines[0]["currencyUsed"], "none");
    EXPECT_EQ(lines[0]["placement"], "shop");
    EXPECT_EQ(lines[0]["eventContextProperties"]["booster_name"], PivoraProvider::BoosterNames);
    EXPECT_EQ(lines[1]["itemType"], "consumable");
    EXPECT_EQ(lines[1]["transactionType"], "Out");
    EXPECT_EQ(lines[1]["level"], "");
}

TEST_F(PivoraProviderTest, AttributionEventsFireOncePerInstall) {
    provider->StartGame(5, {});
    provider->StartGame(5, {});
    provider->StartGame(7, {});  // no sheet row: nothing sent, nothing stored
    // A second provider, as after a restart, shares the persisted flags.
    provider.reset();
    scope->Dispose();
    // Clears what is remembered in memory, so the new provider can only learn from the stored
    // preferences that the event was already sent.
    OmbrixAdjustProvider::ResetCache();
    scope = BuildScope();
    provider = scope->Resolve<PivoraProvider>();
    provider->StartGame(5, {});
    auto lr = TrackedNamed("lr05a");
    // Level 5 was started three times across two providers, yet one event went out.
    ASSERT_EQ(lr.size(), 1u);
    EXPECT_EQ(lr[0]["providers"], Json::array({"OmbrixAnalytics", "Adjust"}));
    EXPECT_TRUE(engine::PlayerPrefs::HasKey("event_lr05a_tracked"));
    // This is the key that an empty event name would give, so its absence shows that level 7
    // stored no flag.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("event__tracked"));

    // The test sets the purchase count itself because the event is chosen by that total. Both
    // calls below see 1, and the second sends nothing more under pc1a.
    Prefs::TotalPurchaseCount.Set(1);
    provider->CompletePurchase({});
    provider->CompletePurchase({});
    EXPECT_EQ(TrackedNamed("pc1a").size(), 1u);
    // The sixth purchase looks up the "unknown" row, which the shipped sheet leaves out.
    Prefs::TotalPurchaseCount.Set(6);
    // Growth by exactly one means that the general purchase event went out alone, without an
    // attribution event beside it.
    size_t before = Sdk().Tracked().size();
    provider->CompletePurchase({});
    ASSERT_EQ(Sdk().Tracked().size(), before + 1);
    EXPECT_EQ(Sdk().Tracked().back().Name, "br_iap_purchased");
}

TEST_F(PivoraProviderTest, PlacementsAndAdsReachTheSdk) {
    struct Case {
        const char* given;
        const char* shown;
    };
    for (auto c : {Case{"", "not-specified"}, Case{"revive_1", "revive_1"}}) {
        std::vector<bool> results;
        provider->WatchRewardedVideo(c.given, [&](bool w) { results.push_back(w); });
        // The answer must not arrive inside the call itself. It comes once the frame loop runs.
        EXPECT_TRUE(results.empty());
        engine::FrameLoop::Main().Run(80);
        EXPECT_EQ(results, std::vector<bool>{true}) << c.given;
        EXPECT_EQ(TrackedNamed("rewarded_video_requested").back()["placement"], c.shown);
        // An empty callback is allowed here, since the test only looks at the placement that was
        // sent.
        provider->WatchInterstitial(c.given, {});
        engine::FrameLoop::Main().Run(80);
        EXPECT_EQ(TrackedNamed("interstitial_requested").back()["placement"], c.shown);
    }
    provider->OnRewardedButtonShown("");
    // Unlike the two watch calls, the button report passes an empty placement on unchanged.
    EXPECT_EQ(TrackedNamed("rewarded_video_button_shown").back()["placement"], "");

    EXPECT_TRUE(provider->CanShowInterstitial());
    provider->EnableNoAds();
    EXPECT_FALSE(provider->CanShowInterstitial());
    provider->DisableNoAds();
    EXPECT_TRUE(provider->CanShowInterstitial());
}

TEST_F(PivoraProviderTest, AnAdAnsweredOnAnotherThreadReachesTheGameOnTheMainThread) {
    // The SDK is told to answer from a background thread, and with "not watched", so that the
    // result differs from the test above.
    Sdk().Ads().Thread = platform::PublisherSdk::CallbackThread::Background;
    Sdk().Ads().RewardedWatched = false;
    auto main = std::this_thread::get_id();
    std::vector<std::pair<bool, bool>> results;  // watched, on main
    provider->WatchRewardedVideo(
        "revive_1", [&](bool w) { results.emplace_back(w, std::this_thread::get_id() == main); });
    // The answer comes at an unknown moment, so this polls one step at a time and stops at the
    // first result. The limit of 200 rounds makes a lost answer fail the size check below instead
    // of hanging.
    for (int i = 0; i < 200 && results.empty(); ++i) {
        engine::FrameLoop::Main().Run(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], std::make_pair(false, true));
}

TEST_F(PivoraProviderTest, SmallReportsStorePageAndDebugger) {
    provider->PauseGame();
    provider->ResumeGame();
    auto pauses = TrackedNamed("game_pause_button_clicked");
    ASSERT_EQ(pauses.size(), 2u);
    // Pausing and resuming share one event name and differ only in the paused flag.
    EXPECT_EQ(pauses[0]["paused"], true);
    EXPECT_EQ(pauses[1]["paused"], false);
    provider->CustomEvent("shop_open", {{"placement", std::string("home")}, {"count", 2}});
    auto custom = TrackedNamed("shop_open").back();
    EXPECT_EQ(custom["context"]["count"], 2);
    EXPECT_TRUE(custom["providers"].is_null());

    std::vector<std::string> opened;
    // Catches the address instead of opening it, and returns true to report success. The launcher
    // refers to a local vector, so it is removed again right after use.
    platform::UrlOpener::SetLauncher([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    provider->TryToShowAppRater();
    platform::UrlOpener::SetLauncher(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/store/apps/details?id=com.brolune.tidewind"), std::string::npos);
    // The first argument does not appear in the result. The space and the ampersand are escaped,
    // which keeps the whole id inside one query value.
    EXPECT_EQ(NativeStoreReview::GetStoreUrl("ignored", "a b&c"),
              std::string(NativeStoreReview::StoreHost) + "/store/apps/details?id=a%20b%26c");

    EXPECT_FALSE(provider->GetDebuggerAuthorization());
    Sdk().SetDebuggerAuthorization(true);
    // The provider follows a change made after it was created, so the authorization must not be
    // cached.
    EXPECT_TRUE(provider->GetDebuggerAuthorization());

    // The level HUD's console button opens the SDK debugger.
    scope->Resolve<engine::MessageBus>()->GetPublisher<ToggleDebuggerModeMessage>().Publish({});
    EXPECT_TRUE(pivora::Debugger::IsOpen());
}

TEST_F(PivoraProviderTest, AnalyticsFileKeepsOneLinePerEvent) {
    provider->StartGame(1, {});
    provider->WinGame(1, {});
    std::ifstream in(analyticsFile);
    std::vector<std::string> events;
    for (std::string line; std::getline(in, line);) events.push_back(nlohmann::json::parse(line)["event"]);
    // The file holds one JSON object per line. Comparing the whole list also fails if setup wrote
    // a line of its own or if the order changed.
    EXPECT_EQ(events, (std::vector<std::string>{"game_started", "game_finished"}));
}

}  // namespace
