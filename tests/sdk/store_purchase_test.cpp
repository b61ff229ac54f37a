/*
 * Runs the economy, purchasing, ads, lives and analytics modules over the desktop store and checks
 * that a paid purchase is granted exactly once, whatever happens in between. A purchase starts in
 * PurchasingModule, waits as a pending record while the store counts down its delay in frames,
 * then becomes gold, an analytics event and a completion message. Run ends the current game and
 * builds a new one on the same preferences, which is how restarts are played. The catalogue tests
 * check the store's product data against what the screens show.
 */
#include "core/data_containers/data_assets.h"
#include "data/sheet_test_support.h"
#include "support/transactions.h"
#include "platform/store/store.h"
#include "sdk/providers/store_purchase_provider.h"
#include "sdk_fixture.h"
#include "services/ads/ads_module.h"
#include "services/analytics/analytics_module.h"
#include "services/economy/economy_module.h"
#include "services/lives/life_module.h"
#include "services/purchasing/fulfill_purchase_handler.h"
#include "services/purchasing/products.h"
#include "services/purchasing/purchasing_module.h"
#include "ui/assets/screen_data_assets.h"

using namespace tidewind;

namespace {
// The game over the desktop store; each Run is one start of the game on the same player's data.
struct StorePurchaseTest : test::SdkFixture {
    // Baked once per case and shared by each Run, while the scope below is rebuilt every time.
    std::shared_ptr<SheetContainer> sheets;
    std::shared_ptr<engine::LifetimeScope> scope;

    void SetUp() override {
        SdkFixture::SetUp();
        platform::Store::Instance().Reset();
        InitSdk();
        sheets = test::Bake(test::ShippedResources());
        ASSERT_TRUE(sheets);
        Run();
    }
    void TearDown() override {
        // The modules are disposed before the store is reset, so they do not outlive the state
        // they work on.
        Close();
        platform::Store::Instance().Reset();
        SdkFixture::TearDown();
    }
    // The game ends: nothing of the run stays but the player's store.
    void Close() {
        // Null on the first Run of a case, when no game is open yet.
        if (scope) scope->Dispose();
        scope.reset();
        // The resolver holds a raw pointer into the scope just released, so it must not outlive
        // it.
        AnalyticsRoot::Resolver = nullptr;
        engine::FrameLoop::Main().Reset();
        // Copied, not referenced, because Reset would overwrite it. Carrying the settings over
        // lets a case choose an outcome before the restart and have it apply after it. The pending
        // records need no such copy: they are kept in PlayerPrefs under PendingKey.
        auto settings = platform::Store::Instance().Purchases();
        platform::Store::Instance().Reset();
        platform::Store::Instance().Purchases() = settings;
        // Makes the next run read the stored preferences again, as a new process would, and not
        // values left in memory.
        PrefCaches::ResetCaches();
    }
    void Run() {
        Close();
        engine::ContainerBuilder b;
        engine::RegisterMessageBus(b);
        b.RegisterInstance(sheets).AsSelf();
        b.Register<PivoraProvider>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        RegisterStorePurchaseProvider(b);
        b.Register<EconomyModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        b.Register<AdsModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        b.Register<AnalyticsModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        b.Register<LifeModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        b.Register<PurchasingModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        b.Register<FulfillPurchaseHandler>(engine::Lifetime::Singleton).AsSelf();
        // Purchases left over from the last run are settled by the time Run returns: the tests
        // look at the log and the pending records right after it, with no frame in between.
        scope = b.Build();
        // Captures the raw pointer on purpose; a shared one would keep the scope alive after Close
        // has let go of it.
        AnalyticsRoot::Resolver = [s = scope.get()]() -> engine::IObjectResolver* { return s; };
    }
    PurchasingModule& Purchasing() { return *scope->Resolve<PurchasingModule>(); }
    int Gold() { return scope->Resolve<EconomyModule>()->GetAmount(Item::Gold); }
    // Sixty frames make a second, and two more carry the loop past the boundary: 1.5 seconds
    // become 92 frames.
    static void Seconds(float s) { engine::FrameLoop::Main().Run(static_cast<int>(s * 60) + 2); }
    static float Delay() { return platform::Store::Instance().Purchases().DelaySeconds; }
    static size_t Pending() { return platform::Store::Instance().PendingRecords().size(); }
    // Reads the amount from the catalogue, so the tests keep working when the pack's contents
    // change. A pack with no gold payout counts as 0.
    int Pack1Gold() {
        for (auto& p : platform::Store::Instance().FindProduct(Products::Pack1)->Payouts)
            if (p.first == "gold") return static_cast<int>(p.second);
        return 0;
    }
};

TEST_F(StorePurchaseTest, ProductsShowTheStorePriceAndTheScreensPayouts) {
    auto m = Purchasing().GetProductMetadata(Products::Pack1);
    EXPECT_EQ(m.LocalizedPriceString, "$0.99");
    EXPECT_EQ(m.Currency, "USD");
    EXPECT_FLOAT_EQ(m.UsdPrice, 0.99f);
    ASSERT_EQ(m.Payouts.size(), 1u);
    EXPECT_EQ(m.Payouts[0].Type, Item::Gold);
    // Every product the game sells is in the store.
    for (const char* id : Products::Packs) EXPECT_FALSE(Purchasing().GetProductMetadata(id).LocalizedPriceString.empty()) << id;
    for (const char* id : {Products::StarterBundle, Products::FailOffer, Products::NoAds, Products::BattlePass})
        EXPECT_FALSE(Purchasing().GetProductMetadata(id).LocalizedPriceString.empty()) << id;
}

TEST_F(StorePurchaseTest, TheStoreDefinesThePayoutsTheScreensShow) {
    RegisterScreenDataAssets();
    auto payouts = DataAssets::Load<Payouts>("Data/Payouts");
    ASSERT_TRUE(payouts);
    for (auto& product : platform::Store::Instance().Products()) {
        SCOPED_TRACE(product.Id);
        std::vector<FulfillPayout> store;
        // Catalogue names such as "gold" are turned into items. A name that matches no item
        // becomes Item::None and so stays visible in the comparison, where skipping it would hide
        // the error.
        for (auto& [name, quantity] : product.Payouts)
            store.push_back({engine::EnumFromName<Item>(name, true).value_or(Item::None), quantity});
        EXPECT_EQ(store, payouts->Get(product.Id));
    }
    // The loop walks the store's products alone, so a payout entry with no product behind it would
    // go unnoticed without this count.
    EXPECT_EQ(platform::Store::Instance().Products().size(), payouts->Collection.size());
    // The loaded assets are cached in a static and would otherwise stay for later tests.
    DataAssets::ResetCache();
}

// A plain TEST with no fixture, so it resets the shared store itself at the end.
TEST(StoreCatalogue, ABrokenCatalogueLeavesTheStoreWithoutProducts) {
    auto& store = platform::Store::Instance();
    struct Case {
        const char* text;
        // In the last row the entry without an Id is dropped, while a and b stay despite their odd
        // price and payouts, which gives 2.
        size_t products;
    } cases[] = {
        {"not json", 0},
        {R"({"Products": 3})", 0},
        {R"({"Products": [{"Title": "no id"}, {"Id": "a", "Price": -1}, {"Id": "b", "Price": 2.5, "Payouts": [{"Item": "gold"}, 7]}]})", 2},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        store.LoadCatalogue(c.text);
        EXPECT_EQ(store.Products().size(), c.products);
        // A store with no valid product counts as unavailable, so the two must change together.
        EXPECT_EQ(store.IsAvailable(), c.products > 0);
    }
    // These checks read the catalogue of the last row, which is still loaded after the loop.
    EXPECT_EQ(store.FindProduct("a")->Price, 0);  // no valid price: free, never negative
    // The payout without a quantity is kept and the bare 7 is dropped, which leaves one.
    EXPECT_EQ(store.FindProduct("b")->Payouts.size(), 1u);
    store.Reset();
}

// The grant must not depend on a screen's listener. With the listener gone before the delay ends,
// the gold still arrives and the listener is not called.
TEST_F(StorePurchaseTest, APurchaseCompletedWithItsScreenClosedIsGrantedOnce) {
    int calls = 0, start = Gold();
    auto id = Purchasing().AddPurchaseListener(Products::Pack1, [&](const FulfillPurchaseArgs&) { ++calls; });
    Purchasing().StartPurchase(Products::Pack1, "Consumable", "shop");
    EXPECT_TRUE(Purchasing().IsPurchaseInProgress());
    Purchasing().RemovePurchaseListener(Products::Pack1, id);  // the shop closed meanwhile
    Seconds(Delay());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Gold(), start + Pack1Gold());
    EXPECT_FALSE(Purchasing().IsPurchaseInProgress());
    EXPECT_EQ(Pending(), 0u);
    EXPECT_EQ(TrackedNamed("br_iap_purchased").size(), 1u);
    // A restart on the same data must find nothing left to grant.
    Run();
    EXPECT_EQ(Gold(), start + Pack1Gold());
}

// Every row closes the game with a purchase open. The outcome set before Close is carried into the
// next run, where the store settles the record.
TEST_F(StorePurchaseTest, APurchasePendingAcrossARestartIsGrantedOnceAtStart) {
    struct Case {
        const char* name;
        platform::StoreOutcome outcome;
        bool completedBeforeClose;  // the store completed it, the game never granted it
        int goldAfter;              // in packs
    } cases[] = {
        {"under way when the game closed, completes", platform::StoreOutcome::Completed, false, 1},
        {"under way when the game closed, declined", platform::StoreOutcome::Failed, false, 0},
        {"under way when the game closed, cancelled", platform::StoreOutcome::Cancelled, false, 0},
        {"completed while closing, never granted", platform::StoreOutcome::Completed, true, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run();
        // Gold starts at zero in each row, so the balance afterwards is a plain number of packs.
        scope->Resolve<EconomyModule>()->Set(test::Units(Item::Gold, 0));
        platform::Store::Instance().Purchases().Outcome = c.outcome;
        Purchasing().StartPurchase(Products::Pack1, "Consumable", "shop");
        if (c.completedBeforeClose) {
            // The store's answer reaches nobody: the game is already going.
            platform::Store::Instance().SetListener({});
            // The store completes the purchase here and keeps the record, while the balance stays
            // at 0 because no game code hears of it.
            Seconds(Delay());
            EXPECT_EQ(Gold(), 0);
        }
        Close();
        Run();
        EXPECT_EQ(Gold(), c.goldAfter * Pack1Gold());
        EXPECT_EQ(Pending(), 0u);
        // The second restart shows that the grant at the first one also cleared the record for
        // good.
        Run();
        EXPECT_EQ(Gold(), c.goldAfter * Pack1Gold());
    }
}

TEST_F(StorePurchaseTest, AGrantedButUnconfirmedPurchaseIsNotGrantedAgain) {
    int start = Gold();
    // The record written back below carries T000001, so the test relies on this purchase having
    // that id. The id is what lets the next start recognise the purchase as already granted.
    Purchasing().StartPurchase(Products::Pack1, "Consumable", "shop");
    Seconds(Delay());
    ASSERT_EQ(Gold(), start + Pack1Gold());
    // The game went down between the grant and the store's confirmation.
    engine::PlayerPrefs::SetString(platform::Store::PendingKey,
                                   R"([{"TransactionId":"T000001","ProductId":"com.brolune.tidewind.pack1","Payload":"shop","Completed":true}])");
    Run();
    EXPECT_EQ(Gold(), start + Pack1Gold());
    EXPECT_EQ(Pending(), 0u);
}

// A pending record without a transaction id (a tampered or foreign store) could never be
// confirmed: it was granted again at every start. It is refused once, with one line, and removed.
TEST_F(StorePurchaseTest, APendingPurchaseWithoutATransactionIdIsRefusedOnceAndRemoved) {
    // Two completed records are planted, one with an empty id and one with T000009. The first
    // start refuses one and grants the other, so the balance rises by one pack and then holds
    // through the next two starts.
    int start = Gold();
    engine::PlayerPrefs::SetString(
        platform::Store::PendingKey,
        R"([{"TransactionId":"","ProductId":"com.brolune.tidewind.pack1","Payload":"shop","Completed":true},
                                       {"TransactionId":"T000009","ProductId":"com.brolune.tidewind.pack1","Payload":"shop","Completed":true}])");
    for (int run = 0; run < 3; ++run) {
        // A new capture for each start, so the count below is per start: 1, then 0, then 0.
        engine::LogCapture log;
        Run();
        EXPECT_EQ(log.Count("has no transaction id; refused and removed"), run == 0 ? 1u : 0u) << run;
        EXPECT_EQ(Gold(), start + Pack1Gold()) << "the sound record alone is granted, once; start " << run;
        EXPECT_EQ(Pending(), 0u);
    }
}

// A cancelled purchase has no result of its own: it ends as Failed, and the reason text alone sets
// it apart from a declined payment.
TEST_F(StorePurchaseTest, OutcomesTable) {
    struct Case {
        platform::StoreOutcome outcome;
        PurchaseResult result;
        const char* reason;
        const char* report;
    } cases[] = {
        {platform::StoreOutcome::Completed, PurchaseResult::Completed, "", "br_iap_purchased"},
        {platform::StoreOutcome::Failed, PurchaseResult::Failed, "PaymentDeclined", "br_iap_failed"},
        {platform::StoreOutcome::Cancelled, PurchaseResult::Failed, "UserCancelled", "br_iap_failed"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.reason);
        Run();
        // Run does not reset the publisher SDK, so tracked events pile up over the rows. The third
        // row, for example, finds one br_iap_failed from the second and expects two.
        size_t clicked = TrackedNamed("br_iap_clicked").size(), reported = TrackedNamed(c.report).size();
        std::vector<PurchaseCompleteMessage> ends;
        auto sub = scope->Resolve<engine::MessageBus>()->Subscribe<PurchaseCompleteMessage>(
            [&](const PurchaseCompleteMessage& m) { ends.push_back(m); });
        platform::Store::Instance().Purchases().Outcome = c.outcome;
        int before = Gold();
        Purchasing().StartPurchase(Products::Pack2, "Consumable", "shop");
        EXPECT_EQ(TrackedNamed("br_iap_clicked").size(), clicked + 1);
        // Half the delay must bring no answer; the full delay added below then takes the purchase
        // past its end.
        Seconds(Delay() / 2);
        EXPECT_TRUE(ends.empty());
        Seconds(Delay());
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].Result, c.result);
        EXPECT_EQ(ends[0].Reason, c.reason);
        EXPECT_EQ(TrackedNamed(c.report).size(), reported + 1);
        // Comparing the two booleans checks both directions: gold rises on a completed purchase
        // and does not rise on the others.
        EXPECT_EQ(Gold() > before, c.result == PurchaseResult::Completed);
    }
}

// The failure is published inside StartPurchase, before any frame runs, so the subscription has to
// exist first. No record may be left behind for a later start to settle.
TEST_F(StorePurchaseTest, AnUnknownProductFailsAtOnce) {
    std::vector<PurchaseCompleteMessage> ends;
    auto sub = scope->Resolve<engine::MessageBus>()->Subscribe<PurchaseCompleteMessage>(
        [&](const PurchaseCompleteMessage& m) { ends.push_back(m); });
    Purchasing().StartPurchase("com.brolune.tidewind.nothing", "Consumable", "shop");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].Result, PurchaseResult::Failed);
    EXPECT_FALSE(Purchasing().IsPurchaseInProgress());
    EXPECT_EQ(Pending(), 0u);
}

}  // namespace
