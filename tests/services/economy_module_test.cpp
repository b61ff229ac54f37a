/*
 * Checks EconomyModule through its calls and the messages it publishes: how spends, adds and sets
 * change a balance, how the interceptor holds updates back, and how rewards kept from a won level
 * are paid at the next start. EconomyTest builds its container in SetUp, while the reward tests
 * write the store first and build afterwards, because the payment is made as the module starts.
 * Balances live in the preferences, which the base fixture empties for each test. A recorder sees
 * just the messages published after it was made, so where it is created matters.
 */
#include "services/economy/economy_module.h"

#include <climits>

#include "core/prefs/item_prefs.h"
#include "economy_fixture.h"
#include "engine/log/log.h"
#include "services/economy/placements.h"
#include "services/economy/win_rewards.h"

using namespace tidewind;

namespace {
struct EconomyTest : test::ServicesTest {
    std::shared_ptr<EconomyModule> economy;
    void SetUp() override {
        ServicesTest::SetUp();
        Build([](engine::ContainerBuilder& b) {
            b.Register<EconomyModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        });
        economy = Get<EconomyModule>();
    }
    // Level number, unit cost and item type are left unset, which lets the tests see what the
    // module fills in.
    static EconomyTransaction Tx(Item item, int units) {
        EconomyTransaction t;
        t.Placement = Placements::Shop;
        t.Item = item;
        t.Units = units;
        return t;
    }
};

TEST_F(EconomyTest, ConsumeTable) {
    // Spending the exact balance is allowed and one more is refused. Zero units count as a spend
    // and still publish the message. A spend of -5 is refused, since subtracting it would raise 10
    // to 15.
    struct Case {
        int balance, units;
        bool spent;
        int after;
    } cases[] = {
        {10, 10, true, 0}, {10, 11, false, 10}, {10, 0, true, 10}, {0, 1, false, 0}, {10, -5, false, 10}};
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.balance << " - " << c.units);
        // Overwrites what the case before left. The recorders are made after this, so each case
        // starts with empty lists.
        economy->Set(Tx(Item::Gold, c.balance));
        auto consumed = Record<EconomyConsumeMessage>();
        auto failed = Record<EconomyConsumeFailMessage>();
        EXPECT_EQ(economy->TryConsume(Tx(Item::Gold, c.units)), c.spent);
        EXPECT_EQ(economy->GetAmount(Item::Gold), c.after);
        EXPECT_EQ(consumed->messages.size(), c.spent ? 1u : 0u);
        // A refused negative spend is not a lack of balance.
        EXPECT_EQ(failed->messages.size(), !c.spent && c.units >= 0 ? 1u : 0u);
        if (!failed->messages.empty()) {
            // The failure message carries the untouched balance, 10 in the case of 10 - 11.
            EXPECT_EQ(failed->messages[0].CurrentAmount, c.balance);
        }
    }
}

TEST_F(EconomyTest, FillsInTheirCopyAndPublishesAddThenUpdate) {
    Prefs::Level.Set(0);
    std::vector<std::string> order;
    // Both handlers write to one list, because separate recorders could not show how the two
    // message types interleave.
    auto s1 = Bus().Subscribe<EconomyAddMessage>([&](auto&) { order.push_back("add"); });
    auto s2 = Bus().Subscribe<EconomyUpdateMessage>([&](auto&) { order.push_back("update"); });
    auto adds = Record<EconomyAddMessage>();
    auto t = Tx(Item::Gold, 5);
    economy->Add(t);
    economy->Add(Tx(Item::UndoBooster, 2));
    // The module fills in its own copy: the caller's transaction still has no level number, while
    // the published one has 1 for the stored level 0.
    EXPECT_FALSE(t.LevelNumber);
    ASSERT_EQ(adds->messages.size(), 2u);
    auto& gold = adds->messages[0];
    EXPECT_EQ(gold.Transaction.LevelNumber, 1);
    EXPECT_EQ(gold.Transaction.UnitCost, 1);
    EXPECT_EQ(gold.Transaction.ItemType, ItemType::SoftCurrency);
    EXPECT_EQ(gold.PreviousAmount, 0);
    EXPECT_EQ(gold.NewAmount, 5);
    EXPECT_EQ(adds->messages[1].Transaction.UnitCost, 0);
    EXPECT_EQ(adds->messages[1].Transaction.ItemType, ItemType::Consumable);
    EXPECT_EQ(order, (std::vector<std::string>{"add", "update", "add", "update"}));
    // Read past the module, to show that the balance was written to the item's preference.
    EXPECT_EQ(Extensions::GetPrefs(Item::Gold, 0).Value(), 5);
}

TEST_F(EconomyTest, SetPublishesOnlyTheUpdate) {
    auto adds = Record<EconomyAddMessage>();
    auto updates = Record<EconomyUpdateMessage>();
    economy->Add(Tx(Item::Gold, 3));
    economy->Set(Tx(Item::Gold, 40));
    // One update comes from Add and one from Set, while Add alone produced an add message. The
    // update from Set carries no level number either.
    ASSERT_EQ(updates->messages.size(), 2u);
    EXPECT_EQ(adds->messages.size(), 1u);
    EXPECT_EQ(updates->messages[1].PreviousAmount, 3);
    EXPECT_EQ(updates->messages[1].NewAmount, 40);
    EXPECT_FALSE(updates->messages[1].Transaction.LevelNumber);
}

TEST_F(EconomyTest, BalancesSaturateInsteadOfWrapping) {
    // Adding 10 to INT_MAX - 1 in plain int would overflow, which is undefined for signed numbers,
    // so the sum has to be clamped.
    economy->Set(Tx(Item::Gold, INT_MAX - 1));
    economy->Add(Tx(Item::Gold, 10));
    EXPECT_EQ(economy->GetAmount(Item::Gold), INT_MAX);
    // and no balance goes below nothing
    economy->Set(Tx(Item::Gold, INT_MIN + 1));
    EXPECT_EQ(economy->GetAmount(Item::Gold), 0);
    economy->Add(Tx(Item::Gold, -10));
    EXPECT_EQ(economy->GetAmount(Item::Gold), 0);
}

TEST_F(EconomyTest, InterceptorHoldsTheLatestUpdatePerItem) {
    auto updates = Record<EconomyUpdateMessage>();
    economy->EnableUpdateInterceptor(Item::Gold);
    EXPECT_TRUE(economy->IsUpdateIntercepted(Item::Gold));
    EXPECT_FALSE(economy->IsUpdateIntercepted(Item::ShuffleBooster));

    // These would publish 0 to 10 and then 10 to 30. The later update replaces the held one, so
    // subscribers get 10 to 30 and do not hear of the first step.
    economy->Add(Tx(Item::Gold, 10));
    economy->Add(Tx(Item::Gold, 20));
    economy->Add(Tx(Item::ShuffleBooster, 1));  // held too, though not registered
    EXPECT_TRUE(updates->messages.empty());
    EXPECT_TRUE(economy->IsUpdateIntercepted(Item::ShuffleBooster));

    // Releases gold alone; the held booster update stays where it is.
    economy->ContinueUpdateFor(Item::Gold);
    ASSERT_EQ(updates->messages.size(), 1u);
    EXPECT_EQ(updates->messages[0].PreviousAmount, 10);
    EXPECT_EQ(updates->messages[0].NewAmount, 30);
    EXPECT_FALSE(economy->IsUpdateIntercepted(Item::Gold));

    // The interceptor as a whole is separate from the per-item answer: gold no longer counts as
    // intercepted, yet its next update is held because the interceptor is on.
    economy->Add(Tx(Item::Gold, 1));  // still on: held again
    EXPECT_EQ(updates->messages.size(), 1u);

    // Switching off publishes what is still held, one update for gold and one for the booster,
    // which takes the count from 1 to 3.
    economy->DisableUpdateInterceptor();
    ASSERT_EQ(updates->messages.size(), 3u);
    EXPECT_FALSE(economy->IsUpdateIntercepted(Item::ShuffleBooster));
    economy->Add(Tx(Item::Gold, 1));
    EXPECT_EQ(updates->messages.size(), 4u);
}

TEST_F(EconomyTest, ContinueForAnItemWithNothingHeldPublishesNothing) {
    auto updates = Record<EconomyUpdateMessage>();
    economy->EnableUpdateInterceptor(std::vector<Item>{Item::Gold, Item::UndoBooster});
    // Undo is registered but has nothing held: no message goes out, yet it stops counting as
    // intercepted. Block was not registered and is ignored, and gold keeps its state.
    economy->ContinueUpdateFor(Item::UndoBooster);
    economy->ContinueUpdateFor(Item::Block);
    EXPECT_TRUE(updates->messages.empty());
    EXPECT_FALSE(economy->IsUpdateIntercepted(Item::UndoBooster));
    EXPECT_TRUE(economy->IsUpdateIntercepted(Item::Gold));
}

}  // namespace

namespace {
// Builds nothing in SetUp, because the kept rewards must be in the store before the module starts.
struct PendingWinRewardsTest : test::ServicesTest {};

TEST_F(PendingWinRewardsTest, WhatTheWinScreenGrantsIsKeptAndGrantedOnceAtTheNextStart) {
    // the level's list as subscribers left it: the screen shows gold and keys, the bar pays its token
    PendingWinRewards::Keep(
        {{Item::Gold, 40}, {Item::BattlePassKey, 2}, {Item::CollectionBarToken, 3}, {Item::Life, 1}});
    // The life is left out as well as the token, so two of the four rewards are kept, in their
    // original order.
    EXPECT_EQ(PendingWinRewards::Kept(),
              (std::vector<RewardInfo>{{Item::Gold, 40}, {Item::BattlePassKey, 2}}));
    PrefCaches::ResetCaches();  // a new run
    // Must exist before Build, since the line about granted rewards is logged while the module
    // starts.
    engine::LogCapture log;
    Build([](engine::ContainerBuilder& b) {
        b.Register<EconomyModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
    });
    auto economy = Get<EconomyModule>();
    economy->Initialize();  // a second start must not pay twice
    EXPECT_EQ(economy->GetAmount(Item::Gold), 40);
    EXPECT_EQ(economy->GetAmount(Item::BattlePassKey), 2);
    EXPECT_EQ(economy->GetAmount(Item::CollectionBarToken), 0);
    // Paying removes the stored list, which is why the second Initialize finds nothing to pay.
    EXPECT_FALSE(PendingWinRewards::Stored.HasValue());
    EXPECT_EQ(log.Count("[EconomyModule] Granted 2 rewards of the last won level"), 1u);

    // broken kept text: one line, nothing paid, nothing left to retry for ever
    for (const char* text : {"[{\"Item\":1}]", "{}", "[{\"Item\":1,\"Quantity\":4294967296}]", "not json"}) {
        // The texts are a reward without a quantity, an object in place of a list, a quantity of
        // 2^32 that would wrap to 0 in 32 bits, and text that is no JSON. Each must be removed, or
        // it would fail again at the next start.
        PendingWinRewards::Stored.Set(text);
        log.Clear();
        EXPECT_EQ(PendingWinRewards::Grant(*economy, Placements::LevelWin), 0) << text;
        EXPECT_EQ(log.Count("[PendingWinRewards] Unreadable kept rewards"), 1u) << text;
        EXPECT_FALSE(PendingWinRewards::Stored.HasValue()) << text;
    }
    EXPECT_EQ(economy->GetAmount(Item::Gold), 40);
}

// A newer or tampered store: negative rewards and balances are refused, each with one line,
// and the rest of what was kept is paid.
TEST_F(PendingWinRewardsTest, NegativeRewardsAndBalancesAreRefused) {
    engine::PlayerPrefs::SetInt("economy_item_quantity_1", -1000);
    // The first quantity is the lowest value an int can hold, so it parses without trouble and has
    // to be refused for its sign. The entry after it must still be paid.
    PendingWinRewards::Stored.Set(R"([{"Item":1,"Quantity":-2147483648},{"Item":40,"Quantity":3}])");
    engine::LogCapture log;
    Build([](engine::ContainerBuilder& b) {
        b.Register<EconomyModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
    });
    auto economy = Get<EconomyModule>();
    EXPECT_EQ(economy->GetAmount(Item::Gold), 0);
    EXPECT_EQ(economy->GetAmount(Item::BattlePassKey), 3);
    EXPECT_EQ(log.Count("[PendingWinRewards] A kept reward of -2147483648 of item 1 is negative"), 1u);
    EXPECT_EQ(log.Count("[Prefs] Stored economy_item_quantity_1 -1000 is outside"), 1u);
    EXPECT_FALSE(PendingWinRewards::Stored.HasValue());
}
}  // namespace
