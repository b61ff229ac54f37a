/*
 * Tests the path of a purchase from the store's delivery to the confirmation sent back. A delivery
 * is published on the bus, a listening screen or the purchase layer grants its payouts through the
 * handler, the transaction id goes into a ledger, the spending is counted and the store is told.
 * The fixture wires the real modules to a fake store that records what it is asked. Later tests
 * replace the preference store, with a database locked by a second connection or with a commit
 * counter, to check that a grant is saved whole and confirmed only after that. They put the
 * default store back and reset the caches when done.
 */
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "data/sheet_test_support.h"
#include "engine/prefs/sqlite_preference_store.h"
#include "services/ads/ads_module.h"
#include "services/analytics/analytics_module.h"
#include "services/economy/economy_module.h"
#include "services/economy_fixture.h"
#include "services/lives/life_module.h"
#include "services/localization/localization.h"
#include "services/purchasing/fulfill_purchase_handler.h"
#include "services/purchasing/products.h"
#include "services/purchasing/purchasing_module.h"
#include "support/commit_counter.h"
#include "support/private_data_dir.h"
#include "support/transactions.h"

using namespace tidewind;
using engine::DateTimeOffset;
using engine::TimeSpan;

namespace {
// The store side, answered by the test.
struct FakeStore : IPurchasingProvider {
    // Kept in call order, repeats included, so a test can check both how often and in what order
    // the store was called.
    std::vector<std::string> confirmed;
    std::vector<std::string> started;
    int pendingDeliveries = 0;
    ProductMetadata GetProductMetadata(const std::string& id) override {
        ProductMetadata m;
        // Pack1 costs 0.99 and all other products 4.99; the spending test adds up these two
        // numbers.
        m.UsdPrice = id == Products::Pack1 ? 0.99f : 4.99f;
        m.Currency = "USD";
        return m;
    }
    void StartPurchase(const std::string& id, const std::string&, const std::string&) override {
        // Records the request and gives no answer. A test that needs the store's reply publishes
        // it on the bus itself.
        started.push_back(id);
    }
    // Stays false, so when the purchasing module says that a purchase is running, it knows so from
    // its own state.
    bool IsPurchaseInProgress() const override { return false; }
    void DeliverPendingPurchases() override { ++pendingDeliveries; }
    void ConfirmPurchase(const std::string& tx) override { confirmed.push_back(tx); }
};

struct PurchaseTest : test::ServicesTest {
    std::shared_ptr<FakeStore> store = std::make_shared<FakeStore>();
    std::shared_ptr<EconomyModule> economy;
    std::shared_ptr<LifeModule> lives;
    std::shared_ptr<FulfillPurchaseHandler> handler;
    std::shared_ptr<PurchasingModule> purchasing;
    // Time stands still unless a test changes this, so an unlimited window does not shrink between
    // two checks.
    DateTimeOffset now = DateTimeOffset::FromUnixTimeSeconds(1'800'000'000);

    void SetUp() override {
        ServicesTest::SetUp();
        auto sheets = test::Bake(test::ShippedResources());
        ASSERT_TRUE(sheets);
        Build([&](engine::ContainerBuilder& b) {
            b.RegisterInstance(sheets).AsSelf();
            // The container and the test share this one object, so the tests can read what the
            // modules asked of it.
            b.RegisterInstance<IPurchasingProvider>(store).As<IPurchasingProvider>();
            b.Register<EconomyModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
            b.Register<AdsModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
            b.Register<LifeModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
            b.Register<AnalyticsModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
            b.Register<PurchasingModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
            b.Register<FulfillPurchaseHandler>(engine::Lifetime::Singleton).AsSelf();
        });
        economy = Get<EconomyModule>();
        lives = Get<LifeModule>();
        lives->SetClock([this] { return now; });
        handler = Get<FulfillPurchaseHandler>();
        purchasing = Get<PurchasingModule>();
    }
    // Takes the same way in as a real delivery, over the bus. The tests check results on the next
    // line, so they rely on Publish running its subscribers before it returns.
    void Deliver(const FulfillPurchaseArgs& args) { Bus().Publish(FulfillPurchaseMessage{args}); }
    static FulfillPurchaseArgs Pack1(std::string tx = "T1") {
        return {Products::Pack1, {{Item::Gold, 500}}, std::move(tx), "shop"};
    }
};

// The parts of an economy transaction that the payout table checks, flat so that whole lists can
// be compared.
struct Added {
    Item item;
    int units;
    std::string placement;
    Item used;
    bool operator==(const Added&) const = default;
};
// gtest prints a failed comparison with this; without it the values would show as raw bytes.
std::ostream& operator<<(std::ostream& os, const Added& a) {
    return os << engine::EnumToString(a.item) << " " << a.units << " at " << a.placement << " by "
              << engine::EnumToString(a.used);
}

TEST_F(PurchaseTest, PayoutTable) {
    // The three ways into the handler. Purchase hands over the whole list and expects the product
    // in the placement, "shop_pack1"; Paid and Free hand over single payouts and keep the
    // placement as given. Paid ways are marked with Item::IAP, free ones with Item::None.
    enum Call { Purchase, Paid, Free };
    struct Case {
        const char* name;
        Call call;
        std::vector<FulfillPayout> payouts;
        std::string placement;
        std::vector<Added> added;
    } cases[] = {
        {"pack at the shop", Purchase, {{Item::Gold, 500}}, "shop", {{Item::Gold, 500, "shop_pack1", Item::IAP}}},
        {"all boosters twice, in sheet order",
         Free,
         {{Item::Boosters, 2}},
         "daily",
         {{Item::CapacityBooster, 2, "daily", Item::None},
          {Item::ShuffleBooster, 2, "daily", Item::None},
          {Item::UndoBooster, 2, "daily", Item::None}}},
        {"free gold drops the fraction", Free, {{Item::Gold, 25.9}}, "gift", {{Item::Gold, 25, "gift", Item::None}}},
        {"one booster, paid, placement as given",
         Paid,
         {{Item::ShuffleBooster, 3}},
         "offer",
         {{Item::ShuffleBooster, 3, "offer", Item::IAP}}},
        {"items of other features grant nothing", Free, {{Item::BattlePassKey, 4}, {Item::Block, 1}}, "x", {}},
        {"a quantity no int holds is held to range",
         Free,
         {{Item::Gold, 1e300}},
         "x",
         {{Item::Gold, INT_MAX, "x", Item::None}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Prefs::PayerUser.Set(false);
        for (Item item : AllItems) economy->Set(test::Units(item, 0));
        // Recording starts after the amounts are cleared, so the list holds only what the handler
        // adds.
        auto adds = Record<EconomyAddMessage>();
        if (c.call == Purchase)
            handler->HandlePurchase({Products::Pack1, c.payouts, "", ""}, c.placement);
        // Does nothing for a Purchase case, whose payouts went in together above.
        for (auto& p : c.payouts) {
            if (c.call == Paid) handler->HandlePurchasePayout(p, c.placement);
            if (c.call == Free) handler->HandleFreePayout(p, c.placement);
        }
        std::vector<Added> got;
        // A transaction that names no used item is shown as Item::RV, which no row expects, so a
        // missing value fails instead of passing as None.
        for (auto& m : adds->messages)
            got.push_back({m.Transaction.Item, m.Transaction.Units, m.Transaction.Placement,
                           m.Transaction.ItemUsed.value_or(Item::RV)});
        // Compares the order too: one Boosters payout of 2 must become three adds of 2 units, in
        // sheet order.
        EXPECT_EQ(got, c.added);
    }
}

TEST_F(PurchaseTest, LifeExtendsTheUnlimitedWindowAndNoAdsSwitchesAdsOff) {
    lives->AddUnlimitedTime(TimeSpan::FromMinutes(10));
    handler->HandlePurchasePayout({Item::Life, 30}, "shop");
    // A Life payout counts minutes and is added to the time left: 10 + 30 = 40.
    EXPECT_NEAR(lives->GetUnlimitedTime().TotalMinutes(), 40, 1e-6);

    EXPECT_FALSE(Prefs::NoAds.Value());
    handler->HandleFreePayout({Item::NoAds, 1}, "shop");
    EXPECT_TRUE(Prefs::NoAds.Value());
}

TEST_F(PurchaseTest, EveryDeliveryIsGrantedOnceWhoeverListens) {
    struct Case {
        const char* name;
        int listeners;         // screens listening for the product
        bool listenerGrants;   // they grant through the handler, as a shop does
        bool removeBefore;     // the screen was closed before the store answered
        int deliveries;        // the store's callback may come twice
    } cases[] = {
        {"no screen: the purchase layer grants", 0, false, false, 1},
        {"the listening screen grants", 1, true, false, 1},
        {"two screens grant, one grant", 2, true, false, 1},
        {"a screen that only reacts", 1, false, false, 1},
        {"the screen closed before delivery", 1, true, true, 1},
        {"delivered twice", 1, true, false, 2},
        {"delivered twice, nobody listening", 0, false, false, 2},
    };
    // Each case gets its own transaction id, T1 to T7. The ledger lasts through the loop, so a
    // repeated id would be taken for a second delivery and grant nothing.
    int n = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        economy->Set(test::Units(Item::Gold, 0));
        store->confirmed.clear();
        std::string tx = "T" + std::to_string(++n);
        std::vector<std::pair<int, std::string>> calls;
        std::vector<PurchasingModule::ListenerId> ids;
        for (int i = 0; i < c.listeners; ++i)
            ids.push_back(purchasing->AddPurchaseListener(Products::Pack1, [&, i](const FulfillPurchaseArgs& a) {
                // The index is captured by value, as the loop variable is gone when the listener
                // runs. The rest is captured by reference and lives until the end of the case.
                calls.emplace_back(i, a.TransactionId);
                if (c.listenerGrants) handler->HandlePurchase(a, "shop");
            }));
        if (c.removeBefore)
            for (auto id : ids) purchasing->RemovePurchaseListener(Products::Pack1, id);
        for (int d = 0; d < c.deliveries; ++d) Deliver(Pack1(tx));
        // The amount started at zero, so 500 means exactly one grant, however many screens or
        // deliveries there were.
        EXPECT_EQ(economy->GetAmount(Item::Gold), 500);
        // Listeners run in registration order, on the first delivery only.
        size_t expectedCalls = c.removeBefore ? 0 : static_cast<size_t>(c.listeners);
        ASSERT_EQ(calls.size(), expectedCalls);
        for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].first, static_cast<int>(i));
        // The store hears of every delivery that it was granted, so it stops asking.
        EXPECT_EQ(store->confirmed, std::vector<std::string>(c.deliveries, tx));
        // The listeners refer to locals of this pass and must be gone before the next one. Where
        // the screen was closed early this removes an id a second time, which has to do nothing.
        for (auto id : ids) purchasing->RemovePurchaseListener(Products::Pack1, id);
    }
}

TEST_F(PurchaseTest, SpendingIsCountedOncePerPurchase) {
    Deliver(Pack1("A"));
    Deliver(Pack1("A"));
    Deliver({Products::StarterBundle, {}, "B", "shop"});
    // The repeated "A" adds nothing, so the sum is 0.99 + 4.99 = 5.98 over two purchases. The
    // amounts come from the store's product data, and "B" counts although it has no payouts.
    EXPECT_NEAR(Prefs::TotalPurchaseSpending.Value(), 0.99f + 4.99f, 1e-4);
    EXPECT_EQ(Prefs::TotalPurchaseCount.Value(), 2);
    EXPECT_TRUE(Prefs::PayerUser.Value());
}

TEST_F(PurchaseTest, StartAsksTheStoreAndPendingPurchasesAreAskedForAtStart) {
    // Nothing in this test has asked yet: the request was made while the fixture set up the
    // modules.
    EXPECT_EQ(store->pendingDeliveries, 1);
    purchasing->StartPurchase(Products::Pack2, "Consumable", "shop");
    // Until the store answers, a second request is refused.
    purchasing->StartPurchase(Products::Pack3, "Consumable", "shop");
    EXPECT_EQ(store->started, std::vector<std::string>{Products::Pack2});
    EXPECT_TRUE(purchasing->IsPurchaseInProgress());
    // A failed result ends the running purchase as well; otherwise no further one could be
    // started.
    Bus().Publish(PurchaseCompleteMessage{PurchaseResult::Failed, "UserCancelled"});
    EXPECT_FALSE(purchasing->IsPurchaseInProgress());
}

TEST_F(PurchaseTest, TheLedgerIsBoundedAndSurvivesBrokenText) {
    engine::PlayerPrefs::SetString(FulfillPurchaseHandler::LedgerKey, "{not json");
    // Text that does not parse is read as a ledger without entries, and the purchases below can
    // still be recorded over it.
    EXPECT_FALSE(handler->IsFulfilled("T1"));
    // The loop includes its upper bound, so it records one entry more than the ledger holds. That
    // pushes out exactly the oldest, L0, and keeps L1 up to the last. The purchases have no
    // payouts: the id alone makes an entry.
    for (size_t i = 0; i <= FulfillPurchaseHandler::MaxLedgerEntries; ++i)
        handler->HandlePurchase({Products::Pack1, {}, "L" + std::to_string(i), ""}, "shop");
    EXPECT_FALSE(handler->IsFulfilled("L0"));
    EXPECT_TRUE(handler->IsFulfilled("L1"));
    EXPECT_TRUE(handler->IsFulfilled("L" + std::to_string(FulfillPurchaseHandler::MaxLedgerEntries)));
}

// Another connection's write lock (another instance, a backup tool): no commit of the game's
// lands while it is held.
struct HeldLock {
    sqlite3* db = nullptr;
    explicit HeldLock(const std::string& path) {
        sqlite3_open(path.c_str(), &db);
        // IMMEDIATE takes the write lock at once. A plain BEGIN would take none until the first
        // write, and the game's commits would still go through.
        locked = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Nothing was written under the lock, so rolling back just frees it. If a test ends early,
    // closing the connection rolls the transaction back too.
    void Release() { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); }
    ~HeldLock() { sqlite3_close(db); }
    bool locked = false;
};

// A real database whose write lock another connection holds: the grant shows for the run but is
// not in the file, so the store must not hear it was granted until it is; no new payment is taken.
TEST_F(PurchaseTest, APurchaseIsConfirmedOnlyOnceItsGrantIsSavedAndNoneIsTakenMeanwhile) {
    auto path = (test::ScratchDir("purchase_locked") / "prefs.db").string();
    auto owned = engine::SqlitePreferenceStore::Open(path);
    ASSERT_TRUE(owned);
    // PlayerPrefs takes over ownership in the next line; this pointer is kept to ask the store
    // about its saving and holds only while the store is installed.
    auto* sqlite = owned.get();
    engine::PlayerPrefs::SetStore(std::move(owned));
    // Values cached from the store before must not be read as those of the new database, so the
    // caches are reset after each change of store.
    PrefCaches::ResetCaches();
    economy->Set(test::Units(Item::Gold, 0));
    // Read while saving still works, to compare with the label shown during the lock and after it.
    std::string price = purchasing->GetProductMetadata(Products::Pack2).LocalizedPriceString;

    HeldLock lock(path);
    ASSERT_TRUE(lock.locked);
    engine::LogCapture log;
    Deliver(Pack1("T7"));
    // the writer thread finds the file held and says so
    for (int i = 0; i < 1000 && sqlite->CanSave(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(sqlite->CanSave());
    EXPECT_EQ(economy->GetAmount(Item::Gold), 500) << "granted for the run";
    EXPECT_TRUE(store->confirmed.empty()) << "confirmed while the grant is not in the file";
    EXPECT_EQ(log.Count("T7 is granted but not saved yet"), 1u);

    purchasing->StartPurchase(Products::Pack2, "Consumable", "shop");
    // The refusal comes before the store is asked, and it must not leave a purchase marked as
    // running.
    EXPECT_TRUE(store->started.empty()) << "a payment taken while progress cannot be saved";
    EXPECT_FALSE(purchasing->IsPurchaseInProgress());
    EXPECT_EQ(log.Count("Progress cannot be saved: " + std::string(Products::Pack2) + " is not bought now"),
              1u);
    // In place of the price the player sees the phrase saying that progress cannot be saved.
    EXPECT_EQ(purchasing->GetProductMetadata(Products::Pack2).LocalizedPriceString,
              Localization::Get(PurchasingModule::CannotSaveKey));
    // Tick is what sends a held-back confirmation. With the lock still held it must send none.
    purchasing->Tick();
    EXPECT_TRUE(store->confirmed.empty());

    lock.Release();
    // Frees nothing by itself: the writer has to get its commit into the file first, and only a
    // Tick after that may confirm T7.
    ASSERT_TRUE(sqlite->WaitUntilSaved(std::chrono::seconds(10)));
    purchasing->Tick();
    EXPECT_EQ(store->confirmed, std::vector<std::string>{"T7"});
    EXPECT_EQ(purchasing->GetProductMetadata(Products::Pack2).LocalizedPriceString, price);

    // what the file holds: the grant, its ledger entry and the spending, all of them
    auto reopened = engine::SqlitePreferenceStore::Open(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->GetInt("economy_item_quantity_1"), 500);
    EXPECT_NE(reopened->GetString(FulfillPurchaseHandler::LedgerKey).find("T7"), std::string::npos);
    EXPECT_EQ(reopened->GetInt(Prefs::TotalPurchaseCount.Key()), 1);
    engine::PlayerPrefs::SetStore(nullptr);
    PrefCaches::ResetCaches();
}

// The grant, its ledger entry and the spending go to the file as one commit: a kill can leave
// all or none of them, never a grant whose spending is not counted (a redelivery counts nothing).
TEST_F(PurchaseTest, TheGrantTheLedgerAndTheSpendingAreOneCommit) {
    for (bool screenGrants : {false, true}) {
        SCOPED_TRACE(screenGrants ? "a screen grants" : "the purchase layer grants");
        auto owned = std::make_unique<test::CommitCounter>();
        auto* counter = owned.get();
        // A new store in each pass starts with an empty ledger, so "T8" can be used twice without
        // counting as a redelivery.
        engine::PlayerPrefs::SetStore(std::move(owned));
        PrefCaches::ResetCaches();
        economy->Set(test::Units(Item::Gold, 0));
        // Setting the gold to zero wrote to the store as well. The counters are cleared after it,
        // so they show the delivery alone.
        counter->commits = counter->loose = 0;
        // A listener is present in both passes. In the first it grants nothing, so the purchase
        // layer has to, and both ways must end in the same single commit.
        auto id = purchasing->AddPurchaseListener(Products::Pack1, [&](const FulfillPurchaseArgs& a) {
            if (screenGrants) handler->HandlePurchase(a, "shop");
        });
        Deliver(Pack1("T8"));
        purchasing->RemovePurchaseListener(Products::Pack1, id);
        EXPECT_EQ(counter->loose, 0);
        EXPECT_EQ(counter->commits, 1);
        EXPECT_EQ(economy->GetAmount(Item::Gold), 500);
        EXPECT_EQ(Prefs::TotalPurchaseCount.Value(), 1);
        EXPECT_TRUE(handler->IsFulfilled("T8"));
    }
    // The counter belongs to this test. Taking the store out and resetting the caches keeps its
    // values from reaching the next one.
    engine::PlayerPrefs::SetStore(nullptr);
    PrefCaches::ResetCaches();
}

}  // namespace
