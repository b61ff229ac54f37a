/*
 * Plays a coin rush through the scheduler: wins published on the message bus fill steps of 3, 5
 * and 5, and Collect turns completed steps into gold. The fixture wires rush, scheduler and
 * economy into one container with a clock the tests own. The order of calls matters: a scheduler
 * Update joins the rush, wins count from then on, the CoinRushActive pref must be set before
 * Collect pays, and a further Update ends the rush once its steps are taken. One table checks the
 * step arithmetic alone, with no container.
 */
#include "liveops/coinrush/coin_rush.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/sheet_test_support.h"
#include "engine/bus/message_bus.h"
#include "engine/di/container_builder.h"
#include "engine/di/lifetime_scope.h"
#include "engine/time/frame_loop.h"
#include "gameplay/level/level_messages.h"
#include "liveops/scheduler/live_ops_module.h"
#include "services/economy/economy_module.h"

using namespace tidewind;
using namespace tidewind::test;

namespace {

struct CoinRushTest : ::testing::Test {
    FreshPrefs prefs;
    std::shared_ptr<SheetContainer> sheets = std::make_shared<SheetContainer>();
    std::shared_ptr<engine::MessageBus> bus = std::make_shared<engine::MessageBus>();
    std::shared_ptr<engine::LifetimeScope> scope;
    std::shared_ptr<LiveOpsModule> scheduler;
    std::shared_ptr<CoinRush> rush;
    engine::DateTimeOffset now = engine::DateTimeOffset(2026, 1, 1, 12, 0, 0, engine::TimeSpan());

    void SetUp() override {
        Prefs::Level.Set(20);
        sheets->LiveOps = LoadSheet<LiveOpsSheet>(R"([{"Id": "CoinRush", "RefreshMinutes": 600}])");
        sheets->HomeLiveOps = LoadSheet<HomeLiveOpsSheet>(
            R"([{"Id": 1, "UnlockLevel": 1, "Position": "Right", "Order": "CoinRush"}])");
        sheets->CoinRush = LoadSheet<CoinRushSheet>(R"([{"Id": 1, "WinCount": 3, "Reward": 50},
            {"Id": 2, "WinCount": 5, "Reward": 100}, {"Id": 3, "WinCount": 5, "Reward": 150}])");
        engine::ContainerBuilder builder;
        builder.RegisterInstance(sheets).AsSelf();
        builder.RegisterInstance(bus).AsSelf();
        builder.Register<EconomyModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        builder.Register<CoinRush>(engine::Lifetime::Singleton)
            .AsSelf()
            .As<LiveOpsBase>()
            .AsImplementedInterfaces();
        builder.Register<LiveOpsModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        scope = builder.Build();
        scheduler = scope->Resolve<LiveOpsModule>();
        // The lambda reads the fixture's field at each call, so time stands still until a test
        // assigns a new value. It has to be in place before the first Update, or the joining
        // window would not be measured from this date.
        scheduler->SetClock([this] { return now; });
        rush = scope->Resolve<CoinRush>();
    }
    void TearDown() override {
        scope->Dispose();
        engine::FrameLoop::Main().Reset();
    }
    void Win(int n = 1) {
        for (int i = 0; i < n; ++i)
            bus->Publish(LevelWinMessage{ThemeType::Default, 1, std::make_shared<std::vector<RewardInfo>>()});
    }
    int Gold() { return scope->Resolve<EconomyModule>()->GetAmount(Item::Gold); }
};

}  // namespace

// StepWins takes the offset, which is the sum of the earlier steps' needs, off the total and keeps
// the rest between 0 and the step's own need. With 9 wins the steps show 3, 5 and 9 - 8 = 1; with
// 40 the last step still shows 5.
TEST(CoinRushSteps, WinsShownOnEachStepTable) {
    // steps of 3, 5 and 5 wins: their offsets are 0, 3 and 8
    struct Case {
        int wins;
        int shown[3];
    } cases[] = {{0, {0, 0, 0}}, {7, {3, 4, 0}}, {9, {3, 5, 1}}, {13, {3, 5, 5}}, {40, {3, 5, 5}}};
    const int offsets[3] = {0, 3, 8}, needs[3] = {3, 5, 5};
    for (const auto& c : cases)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(CoinRush::StepWins(c.wins, offsets[i], needs[i]), c.shown[i])
                << c.wins << " step " << i;
}

TEST_F(CoinRushTest, WinsCountOnlyWhileJoinedAndCollectNeedsTheRushBought) {
    Win(2);
    EXPECT_EQ(rush->WinCount(), 0) << "wins before the rush joined are not counted";
    scheduler->Update();
    ASSERT_TRUE(scheduler->IsJoined(LiveOps::CoinRush));
    // Seven wins fill step 1 with 3 and leave 4 of 5 on step 2, which the check after collecting
    // relies on.
    Win(7);
    EXPECT_EQ(rush->WinCount(), 7);
    EXPECT_TRUE(rush->IsCompleted()) << "step 1 needs 3";

    int before = Gold();
    EXPECT_FALSE(rush->Collect(50, 1, nullptr, std::nullopt)) << "not bought: nothing to collect";
    EXPECT_EQ(Gold(), before);
    EXPECT_EQ(rush->Progress(), 0);

    // This pref marks the rush as bought, so the same Collect call that was refused above now
    // pays.
    Prefs::CoinRushActive.Set(true);
    EXPECT_TRUE(rush->Collect(50, 1, nullptr, std::nullopt));
    EXPECT_EQ(Gold(), before + 50);
    EXPECT_EQ(rush->Progress(), 1);
    EXPECT_FALSE(rush->IsCompleted()) << "step 2 shows 4 of 5";
    // The eighth win brings step 2 to 8 - 3 = 5, its full need.
    Win();
    EXPECT_TRUE(rush->IsCompleted());
}

TEST_F(CoinRushTest, CollectingEveryStepEndsTheRushAndItsKeysGo) {
    scheduler->Update();
    Win(13);
    Prefs::CoinRushActive.Set(true);
    // Three steps are taken in one call, for 50 + 100 + 150 = 300 gold.
    ASSERT_TRUE(rush->Collect(300, 3, nullptr, std::nullopt));
    EXPECT_FALSE(rush->CanShow()) << "every step taken";
    // With CanShow false, this Update completes the event, which deletes its keys and sets the
    // interval timestamp.
    scheduler->Update();
    EXPECT_FALSE(scheduler->IsJoined(LiveOps::CoinRush));
    for (const auto* key :
         {&Prefs::CoinRushActive.Key(), &Prefs::CoinRushProgress.Key(), &Prefs::CoinRushWinCount.Key()})
        EXPECT_FALSE(engine::PlayerPrefs::HasKey(*key)) << *key;
    EXPECT_TRUE(sheets->LiveOps->Find(LiveOps::CoinRush)->IntervalTimestampUtc.Value() > now)
        << "ended early: the rest of the window is spent";
    scheduler->Update();
    EXPECT_FALSE(scheduler->IsJoined(LiveOps::CoinRush)) << "the same window does not open again";
    // A win after the end must not start the deleted counter again.
    Win();
    EXPECT_EQ(rush->WinCount(), 0);
}
