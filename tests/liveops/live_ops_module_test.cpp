/*
 * Drives the live-ops scheduler by hand: a test loads small JSON sheets, builds a container with
 * stub events, moves a clock, calls Update and reads back what was joined, completed or left
 * cooling down. Join state sits in the timestamps of the sheet rows and a slot's turn in the slot
 * row, so an Update builds on what the last one left and the order of clock moves matters. The
 * stubs let a test refuse joining or showing, fail, or take several frames. Home actions are
 * followed through a shared list of names while the frame loop is stepped.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/vocabulary/enum_names.h"
#include "data/sheet_test_support.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/container_builder.h"
#include "engine/di/lifetime_scope.h"
#include "engine/log/log.h"
#include "engine/time/frame_loop.h"
#include "liveops/framework/live_ops_base.h"
#include "liveops/scheduler/live_ops_module.h"

using namespace tidewind;
using namespace tidewind::test;

namespace {

std::vector<std::string> g_actions;

// An event whose answers the test sets; its home action is recorded.
template <LiveOps E>
class TestEvent : public LiveOpsBase {
public:
    using LiveOpsBase::LiveOpsBase;
    LiveOps Type() const override { return E; }
    bool CanShow() const override { return show; }
    bool CanJoin() const override { return join; }
    void Complete() override { ++completed; }
    // The name is recorded before a throw or a wait and the "done" entry after them, so the list
    // tells a started action from a finished one. Cancel is tested first and wins over fail. With
    // frames at 0 the body runs straight through; with 3 it suspends, which shows whether the next
    // action waits.
    engine::Task<> ApplyHomeAction() override {
        g_actions.push_back(EnumName(E));
        if (cancel) throw engine::OperationCanceledException();
        if (fail) throw std::runtime_error("broken");
        if (frames > 0) co_await engine::DelayFrame(frames);
        g_actions.push_back(EnumName(E) + " done");
    }
    bool show = true, join = true, cancel = false, fail = false;
    int frames = 0, completed = 0;
};

using Coin = TestEvent<LiveOps::CoinRush>;
using Pass = TestEvent<LiveOps::BattlePass>;

engine::DateTimeOffset At(int d, int h, int m = 0) {
    return engine::DateTimeOffset(2026, 1, d, h, m, 0, engine::TimeSpan());
}

struct LiveOpsModuleTest : ::testing::Test {
    // Declared first, so it is constructed before the sheets, scope and module and destroyed after
    // them.
    FreshPrefs prefs;
    std::shared_ptr<SheetContainer> sheets = std::make_shared<SheetContainer>();
    std::shared_ptr<engine::LifetimeScope> scope;
    std::shared_ptr<LiveOpsModule> module;
    engine::DateTimeOffset now = At(1, 12);

    void SetUp() override {
        // The main loop is shared by the tests, so it is reset before and after each one to keep a
        // leftover waiting action out of the next.
        engine::FrameLoop::Main().Reset();
        g_actions.clear();
        Prefs::Level.Set(20);
    }
    void TearDown() override {
        if (scope) scope->Dispose();
        engine::FrameLoop::Main().Reset();
    }
    template <class... Events>
    void Build(const std::string& rows, const std::string& slots) {
        // The sheets are filled before the scope is built, so the module finds them in place when
        // it is resolved. The container gets the same shared object, which lets tests read the
        // timestamps and counters written to the rows.
        sheets->LiveOps = LoadSheet<LiveOpsSheet>(rows);
        sheets->HomeLiveOps = LoadSheet<HomeLiveOpsSheet>(slots);
        engine::ContainerBuilder builder;
        builder.RegisterInstance(sheets).AsSelf();
        (builder.Register<Events>(engine::Lifetime::Singleton).AsSelf().template As<LiveOpsBase>().AsImplementedInterfaces(),
         ...);
        builder.Register<LiveOpsModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        scope = builder.Build();
        module = scope->Resolve<LiveOpsModule>();
        // The lambda reads now when it is called, so assigning to now is enough to move time.
        module->SetClock([this] { return now; });
    }
    const LiveOpsSheetRow& Row(LiveOps e) { return *sheets->LiveOps->Find(e); }
    // The coin rush and the battle pass taking turns in one open slot, in this order.
    void BuildSharedSlot(const std::string& order) {
        // The order is spliced into JSON text, so callers write its separator as "\\n": a
        // backslash and an n reach the JSON reader, which turns them into the line break between
        // two events. A real line break inside a JSON string would be invalid.
        Build<Coin, Pass>(
            R"([{"Id": "CoinRush", "RefreshMinutes": 600}, {"Id": "BattlePass", "RefreshMinutes": 600}])",
            R"([{"Id": 1, "UnlockLevel": 1, "Position": "Left", "Order": ")" + order + R"("}])");
    }
};

}  // namespace

// No sheets and no events are registered, so the order cannot depend on which events a build
// contains. The indexes pin what comparing priorities cannot see inside a tie: places 8 to 19 are
// the twelve events of priority 0, with eight before them and HomeReturnOffer alone after.
TEST(LiveOpsSchedulerOrder, DescendsByPriorityAndKeepsTheFixedOrderWithinATie) {
    engine::ContainerBuilder builder;
    builder.Register<LiveOpsModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
    auto scope = builder.Build();
    const auto& order = scope->Resolve<LiveOpsModule>()->Order();
    ASSERT_EQ(order.size(), 21u) << "every event but None has a class";
    EXPECT_EQ(order.front(), LiveOps::DeepLink);
    EXPECT_EQ(order[2], LiveOps::DailyGoldGift);
    EXPECT_EQ(order[3], LiveOps::DailyRewards);
    EXPECT_EQ(order[8], LiveOps::CoinRush) << "first of priority 0";
    EXPECT_EQ(order[19], LiveOps::StarterBundleOffer) << "last of priority 0";
    EXPECT_EQ(order.back(), LiveOps::HomeReturnOffer);
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_GE(LiveOpsModule::Priority(order[i - 1]), LiveOpsModule::Priority(order[i])) << i;
}

// A synced window lies on a fixed grid instead of starting when the player arrives. The period is
// 60 minutes open plus 60 closed, so a visit at 13:30 gets the window from 13:00 to 14:00 with
// half an hour left. The steps share one row and must stay in time order.
TEST_F(LiveOpsModuleTest, ASyncedWindowJoinsLateCompletesAndWaitsForTheNextWindow) {
    Build<Coin>(R"([{"Id": "CoinRush", "RefreshMinutes": 60, "IntervalMinutes": 60, "Sync": true}])",
                R"([{"Id": 1, "UnlockLevel": 1, "Position": "Left", "Order": "CoinRush"}])");
    auto& row = Row(LiveOps::CoinRush);
    struct Step {
        engine::DateTimeOffset at;
        bool joined;
        const char* why;
    };
    // windows open at 11:00, 13:00 and 15:00 on the anchor's day
    for (auto s : {Step{At(1, 12, 30), false, "12:30 lies in the gap: the cooldown runs to 13:00"},
                   Step{At(1, 13, 30), true, "13:30 joins the 13:00 window late"},
                   Step{At(1, 13, 59), true, "still in it"},
                   Step{At(1, 14, 10), false, "ended: completed, cooling down to 15:00"},
                   Step{At(1, 15, 0), true, "the next window"}}) {
        now = s.at;
        module->Update();
        EXPECT_EQ(module->IsJoined(LiveOps::CoinRush), s.joined) << s.why;
        if (s.at == At(1, 12, 30)) {
            EXPECT_EQ(row.IntervalTimestampUtc.Value(), At(1, 13)) << s.why;
        }
        if (s.at == At(1, 13, 30)) {
            EXPECT_EQ(row.JoinTimestampUtc.Value(), At(1, 13));
            EXPECT_EQ(row.RefreshTimestampUtc.Value(), At(1, 14));
        }
        // Counted from this visit, 60 minutes would give 15:10. The cooldown follows the grid to
        // 15:00 instead, so a late visit does not shift later windows.
        if (s.at == At(1, 14, 10)) {
            EXPECT_EQ(row.IntervalTimestampUtc.Value(), At(1, 15)) << s.why;
        }
    }
    // The windows of 13:00 and 15:00 were joined, and the visit at 13:59 did not count again. Only
    // the first has ended, hence one completion; the -1 makes a missing instance fail the check
    // instead of crashing.
    EXPECT_EQ(row.JoinCount.Value(), 2);
    EXPECT_EQ(module->Instance(LiveOps::CoinRush) ? static_cast<Coin*>(module->Instance(LiveOps::CoinRush))->completed : -1, 1);
}

// A visit is inside a window if the latest scheduled start is less than 2880 minutes ago. On 4
// January at 11:59 that start is Friday the 2nd at 12:00, so one minute is left; at 12:00 the
// window is over. The start minute belongs to the window, the end minute does not.
TEST_F(LiveOpsModuleTest, AWeeklyEventJoinsOnlyInsideItsWindow) {
    // two-day windows from Monday 10:00 and Friday 12:00 (2026-01-05 is a Monday), no cooldown
    Build<Coin>(R"([{"Id": "CoinRush", "RefreshMinutes": 2880, "IntervalMinutes": 0,
                     "WeeklyScheduleUtc": "Monday-10\nFriday-12"}])",
                R"([{"Id": 1, "UnlockLevel": 1, "Position": "Left", "Order": "CoinRush"}])");
    auto& row = Row(LiveOps::CoinRush);
    struct Case {
        engine::DateTimeOffset at;
        bool joined;
        engine::DateTimeOffset end;  // of the window joined
    };
    const engine::DateTimeOffset none;
    const Case cases[] = {
        {At(4, 11, 59), true, At(4, 12)},  // the last minute of Friday's window
        {At(4, 12), false, none},          // over on the minute
        {At(5, 9, 59), false, none},       // the gap until Monday
        {At(5, 10), true, At(7, 10)},      // Monday's opens
        {At(7, 9, 59), true, At(7, 10)},   // its last minute
        {At(7, 10), false, none},          // over
        {At(9, 11, 59), false, none},      // the gap until Friday
        {At(9, 12), true, At(11, 12)},     // Friday's opens
    };
    // Deleting both timestamps leaves neither a window nor a cooldown, so a case does not inherit
    // the result of the one before. It also bypasses Complete, which is why the counter at the end
    // of the test reads 1.
    for (const auto& c : cases) {
        // a player who comes home for the first time at this moment
        row.RefreshTimestampUtc.DeleteValue();
        row.IntervalTimestampUtc.DeleteValue();
        now = c.at;
        module->Update();
        EXPECT_EQ(module->IsJoined(LiveOps::CoinRush), c.joined) << c.at.ToString();
        if (c.joined) {
            EXPECT_EQ(row.RefreshTimestampUtc.Value(), c.end) << c.at.ToString();
            EXPECT_GT(row.RefreshTimestampUtc.Value(), c.at) << "never a window already over";
        }
    }

    // a joined window that ends between two visits closes and stays closed until the next one
    row.RefreshTimestampUtc.DeleteValue();
    for (auto [at, joined] : {std::pair{At(5, 12), true}, std::pair{At(7, 11), false},
                              std::pair{At(9, 11), false}, std::pair{At(9, 12), true}}) {
        now = at;
        module->Update();
        EXPECT_EQ(module->IsJoined(LiveOps::CoinRush), joined) << at.ToString();
    }
    EXPECT_EQ(static_cast<Coin*>(module->Instance(LiveOps::CoinRush))->completed, 1);
}

// CoinRush runs from 12:00 to 13:00 and cools down to 15:00; BattlePass takes the slot in the same
// Update that ends CoinRush and runs to 13:30. When the turn comes back to an event that is still
// cooling down, the slot waits for it instead of skipping on.
TEST_F(LiveOpsModuleTest, ACooldownAfterCompletionHoldsTheSlotsNextEventUntilItEnds) {
    Build<Coin, Pass>(R"([{"Id": "CoinRush", "RefreshMinutes": 60, "IntervalMinutes": 120},
                          {"Id": "BattlePass", "RefreshMinutes": 30, "IntervalMinutes": 0}])",
                      R"([{"Id": 1, "UnlockLevel": 1, "Position": "Right", "Order": "CoinRush\nBattlePass"}])");
    module->Update();
    EXPECT_TRUE(module->IsJoined(LiveOps::CoinRush));
    EXPECT_FALSE(module->IsJoined(LiveOps::BattlePass)) << "the slot shows one event at a time";
    EXPECT_FALSE(Row(LiveOps::CoinRush).IntervalTimestampUtc.HasValue()) << "joining clears a cooldown";

    now = At(1, 13);
    module->Update();
    EXPECT_FALSE(module->IsJoined(LiveOps::CoinRush));
    EXPECT_EQ(Row(LiveOps::CoinRush).IntervalTimestampUtc.Value(), At(1, 15)) << "completion time + 120 min";
    EXPECT_TRUE(module->IsJoined(LiveOps::BattlePass)) << "the slot moved on and its next event joins";
    EXPECT_FALSE(module->CanShowInHome(LiveOps::CoinRush));

    now = At(1, 13, 31);
    module->Update();
    EXPECT_FALSE(module->IsJoined(LiveOps::BattlePass));
    EXPECT_FALSE(module->IsJoined(LiveOps::CoinRush)) << "back to CoinRush, still cooling down";
    EXPECT_EQ(sheets->HomeLiveOps->At(0).OrderIdx.Value(), 0) << "the rotation wrapped";

    now = At(1, 15);
    module->Update();
    EXPECT_TRUE(module->IsJoined(LiveOps::CoinRush));
}

// BattlePass is registered and has an open slot, so the missing live-ops row alone holds it back.
// The checks on CoinRush change one condition at a time for the same reason.
TEST_F(LiveOpsModuleTest, JoiningNeedsAnOpenSlotARowAndTheEventsConsent) {
    Build<Coin, Pass>(R"([{"Id": "CoinRush", "RefreshMinutes": 60}])",
                      R"([{"Id": 1, "UnlockLevel": 25, "Position": "Left", "Order": "CoinRush"},
                          {"Id": 2, "UnlockLevel": 1, "Position": "Left", "Order": "BattlePass"}])");
    EXPECT_FALSE(module->CanJoin(LiveOps::CoinRush)) << "slot locked until level 25";
    // A stored level of 24 already opens a slot whose UnlockLevel is 25.
    Prefs::Level.Set(24);
    EXPECT_TRUE(module->CanJoin(LiveOps::CoinRush));
    static_cast<Coin*>(module->Instance(LiveOps::CoinRush))->join = false;
    EXPECT_FALSE(module->CanJoin(LiveOps::CoinRush)) << "the event declines";
    EXPECT_FALSE(module->CanJoin(LiveOps::BattlePass)) << "no live-ops row";
    module->Join(LiveOps::BattlePass);
    EXPECT_FALSE(module->IsJoined(LiveOps::BattlePass));
    EXPECT_FALSE(module->CanJoin(LiveOps::StreakTower)) << "no slot lists it";
}

// CanShow is asked again after the join. Here it turns false five minutes into a window from 12:00
// to 22:00, and the early end is stored as a cooldown to 22:00; without that, an event with no
// interval could join again at once.
TEST_F(LiveOpsModuleTest, AnEventThatCanNoLongerShowIsCompletedBeforeItsWindowEnds) {
    Build<Coin>(R"([{"Id": "CoinRush", "RefreshMinutes": 600}])",
                R"([{"Id": 1, "UnlockLevel": 1, "Position": "Left", "Order": "CoinRush"}])");
    module->Update();
    ASSERT_TRUE(module->IsJoined(LiveOps::CoinRush));
    auto* coin = static_cast<Coin*>(module->Instance(LiveOps::CoinRush));
    coin->show = false;
    now = At(1, 12, 5);
    module->Update();
    EXPECT_EQ(coin->completed, 1);
    // no interval of its own, but the rest of its window is spent: it cannot join that window again
    EXPECT_EQ(Row(LiveOps::CoinRush).IntervalTimestampUtc.Value(), At(1, 22));
    coin->show = true;
    module->Update();
    EXPECT_FALSE(module->IsJoined(LiveOps::CoinRush)) << "the same window pays once";
    now = At(1, 22);
    module->Update();
    EXPECT_TRUE(module->IsJoined(LiveOps::CoinRush)) << "a new window";
}

// CanShow is no condition for joining. An event that may join but has nothing to show goes through
// join and completion within one Update, so its counters are kept and it does not block the slot.
TEST_F(LiveOpsModuleTest, AnEventWithNothingToShowJoinsAndCompletesAtOnceAndItsSlotMovesOn) {
    BuildSharedSlot("BattlePass\\nCoinRush");
    auto* pass = static_cast<Pass*>(module->Instance(LiveOps::BattlePass));
    pass->show = false;
    module->Update();
    EXPECT_EQ(Row(LiveOps::BattlePass).JoinCount.Value(), 1) << "the join is counted and reported";
    EXPECT_EQ(Row(LiveOps::BattlePass).JoinTimestampUtc.Value(), now);
    EXPECT_EQ(pass->completed, 1) << "and so is the completion";
    EXPECT_FALSE(module->IsJoined(LiveOps::BattlePass)) << "never left on the home page";
    EXPECT_EQ(sheets->HomeLiveOps->FindSlot(LiveOps::BattlePass)->GetCurrent(), LiveOps::CoinRush);
    module->Update();
    EXPECT_TRUE(module->IsJoined(LiveOps::CoinRush)) << "the slot's next event has its turn";
}

// A slot turns when its current event completes, not when another event on its list does. If
// completing BattlePass at 13:00 moved the slot, CoinRush would lose its place nine hours before
// its window ends.
TEST_F(LiveOpsModuleTest, AnEventJoinedOutOfTurnLeavesTheSlotsRunningEventInPlace) {
    BuildSharedSlot("CoinRush\\nBattlePass");
    module->Update();
    ASSERT_TRUE(module->IsJoined(LiveOps::CoinRush));
    // the player joins the other event of the slot from its own screen, and its run ends early
    module->Join(LiveOps::BattlePass);
    now = At(1, 13);
    module->Complete(LiveOps::BattlePass);
    module->Update();
    auto* slot = sheets->HomeLiveOps->FindSlot(LiveOps::CoinRush);
    EXPECT_EQ(slot->GetCurrent(), LiveOps::CoinRush) << "the slot keeps its running event";
    EXPECT_TRUE(module->IsJoined(LiveOps::CoinRush)) << "until its own window ends";
    now = At(1, 22);
    module->Update();
    EXPECT_EQ(slot->GetCurrent(), LiveOps::BattlePass) << "then the slot turns as always";
}

// Both sheets are empty, so the actions run without any event being joined. DailyRewards waits
// three frames to show that the next action does not start before the last has finished.
TEST_F(LiveOpsModuleTest, HomeActionsRunOneAfterAnotherInPriorityOrderAndACancelledOneIsSkipped) {
    using Gift = TestEvent<LiveOps::DailyGoldGift>;
    using Daily = TestEvent<LiveOps::DailyRewards>;
    using Link = TestEvent<LiveOps::DeepLink>;
    using Starter = TestEvent<LiveOps::StarterBundleOffer>;
    using Back = TestEvent<LiveOps::HomeReturnOffer>;
    // registered out of order on purpose
    Build<Back, Starter, Coin, Daily, Gift, Link>("[]", "[]");
    static_cast<Daily*>(module->Instance(LiveOps::DailyRewards))->frames = 3;
    static_cast<Coin*>(module->Instance(LiveOps::CoinRush))->cancel = true;
    bool done = false;
    // The lambda takes references as parameters and captures nothing: the closure is a temporary
    // that dies with this statement, while the coroutine may still be suspended and would then
    // read captures that no longer exist.
    [](LiveOpsModule& m, bool& d) -> engine::Task<> {
        co_await m.ApplyHomeActions();
        d = true;
    }(*module, done)
                                         .Forget();
    // Ten frames leave room for the three that DailyRewards waits, and the limit makes a stuck
    // pass fail the test instead of hanging it.
    for (int i = 0; i < 10 && !done; ++i) engine::FrameLoop::Main().Step(1.0f / 60);
    EXPECT_TRUE(done);
    EXPECT_EQ(g_actions, (std::vector<std::string>{"DeepLink", "DeepLink done", "DailyGoldGift", "DailyGoldGift done",
                                                   "DailyRewards", "DailyRewards done", "CoinRush", "StarterBundleOffer",
                                                   "StarterBundleOffer done", "HomeReturnOffer", "HomeReturnOffer done"}));
}

// An ordinary exception ends one action and not the pass, as a cancellation does, but it also
// leaves a log line made of the event's name and the exception's text.
TEST_F(LiveOpsModuleTest, AFailingHomeActionIsLoggedOnceAndThePassGoesOn) {
    using Link = TestEvent<LiveOps::DeepLink>;
    using Back = TestEvent<LiveOps::HomeReturnOffer>;
    Build<Link, Coin, Back>("[]", "[]");
    static_cast<Coin*>(module->Instance(LiveOps::CoinRush))->fail = true;
    engine::LogCapture log;
    auto pass = module->ApplyHomeActions();
    for (int i = 0; i < 10 && !pass.IsCompleted(); ++i) engine::FrameLoop::Main().Step(1.0f / 60);
    ASSERT_TRUE(pass.IsCompleted());
    EXPECT_FALSE(pass.IsFaulted()) << "the home screen's caller never sees the error";
    EXPECT_EQ(g_actions, (std::vector<std::string>{"DeepLink", "DeepLink done", "CoinRush", "HomeReturnOffer",
                                                   "HomeReturnOffer done"}));
    EXPECT_EQ(log.Count("Home action of CoinRush failed: broken"), 1u);
}
