/*
 * Checks an event whose token balance is spent on paper across a row of milestones: the balance
 * alone decides the current milestone, the tokens shown on it and which rewards can be claimed,
 * while a claim flag on each sheet row takes paid ones out. The fixture starts the event with its
 * own sheet and joins it, so each test begins inside an open window. The last tests cover the
 * clean-up at the window's end, the remote switch and the home action, which has to wait for a
 * subscriber.
 */
#include "liveops/collectionbar/collection_bar.h"

#include <gtest/gtest.h>

#include "liveops/timed_event_fixture.h"

using namespace tidewind;

namespace {

// Token is the price of one milestone, not a running total: the milestones are reached at 5, 5 +
// 10 = 15 and 15 + 20 = 35 tokens.
constexpr const char* kBar = R"([
  {"Id": 1, "Reward": "Gold:25", "Token": 5},
  {"Id": 2, "Reward": "ShuffleBooster:1\nGold:5", "Token": 10},
  {"Id": 3, "Reward": "Gold:50", "Token": 20}
])";

struct CollectionBarTest : test::TimedEventTest<CollectionBar> {
    void SetUp() override {
        TimedEventTest::SetUp();
        Start({{"Sheets/Local/CollectionBar", kBar}});
        Join();
    }
    void SetTokens(int tokens) { SetBalance(Item::CollectionBarToken, tokens); }
    static std::vector<int> Ids(const std::vector<const CollectionBar::Row*>& rows) {
        std::vector<int> ids;
        for (auto* r : rows) ids.push_back(r->Id);
        return ids;
    }
};

// A balance of 34 has passed 5 and 15, so milestone 3 is in progress with 34 - 15 = 19 tokens.
// Beyond 35 the event stays on milestone 3 and shows its full 20, as the balance of 90 does.
TEST_F(CollectionBarTest, TheBalanceNamesTheMilestoneInProgressAndWhatIsClaimable) {
    struct Case {
        int balance, current, tokens;
        bool complete;
        std::vector<int> claimable;
    };
    for (const auto& c : {Case{0, 1, 0, false, {}}, Case{4, 1, 4, false, {}}, Case{5, 2, 0, false, {1}},
                          Case{34, 3, 19, false, {1, 2}}, Case{35, 3, 20, true, {1, 2, 3}},
                          Case{90, 3, 20, true, {1, 2, 3}}}) {
        SetTokens(c.balance);
        EXPECT_EQ(event->GetCurrentProgress(), c.current) << c.balance;
        EXPECT_EQ(event->GetCurrentTokenCount(), c.tokens) << c.balance;
        EXPECT_EQ(event->IsProgressComplete(), c.complete) << c.balance;
        EXPECT_EQ(Ids(event->GetClaimableProgresses()), c.claimable) << c.balance;
    }
    sheets->CollectionBar->Find(1)->Claim.Set(true);
    SetTokens(34);
    EXPECT_EQ(Ids(event->GetClaimableProgresses()), (std::vector<int>{2})) << "a claimed milestone drops out";
}

TEST_F(CollectionBarTest, CompletedDataCountsTheClaimedMilestones) {
    SetTokens(5);
    sheets->CollectionBar->Find(1)->Claim.Set(true);
    EXPECT_EQ(event->GetEventCompletedData().MaxMilestoneLevel, 1);
    SetTokens(35);
    // Row 2 stays unclaimed and the result is still 3, so the value is not a plain count of
    // claimed rows.
    sheets->CollectionBar->Find(3)->Claim.Set(true);
    EXPECT_EQ(event->GetEventCompletedData().MaxMilestoneLevel, 3);
    auto data = event->GetAnalyticsData();
    ASSERT_TRUE(data);
    EXPECT_EQ((*data)["milestone_level"], AnalyticsValue(3));
}

TEST_F(CollectionBarTest, TheWindowsEndClearsClaimsAndTokens) {
    SetTokens(12);
    sheets->CollectionBar->Find(1)->Claim.Set(true);
    liveOps->Complete(LiveOps::CollectionBar);
    EXPECT_EQ(event->GetTotalTokenCount(), 0);
    // The flag's key is gone, rather than stored as false.
    EXPECT_FALSE(sheets->CollectionBar->Find(1)->Claim.HasValue());
    EXPECT_TRUE(event->IsLocked());
}

TEST_F(CollectionBarTest, TheRemoteSwitchDecidesJoiningAndShowing) {
    EXPECT_TRUE(event->CanJoin()) << "on by default";
    remote->items["CollectionBarConfig"] = R"({"Active": false})";
    // A second instance is initialized after the remote item is set, so it starts with the changed
    // config.
    CollectionBar off(*scope);
    off.Initialize();
    EXPECT_FALSE(off.CanJoin());
    EXPECT_FALSE(off.CanShow());
}

TEST_F(CollectionBarTest, TheHomeActionAwaitsTheWidgetsClaimFlow) {
    bool done = false;
    engine::TaskCompletionSource<> flow;
    // The subscriber answers with a task the test holds open, standing in for a widget that is
    // still playing its claim.
    auto sub = Bus().SubscribeAsync<CollectionBarUpdateMessage>(
        [&](const CollectionBarUpdateMessage&, engine::CancellationToken) { return flow.GetTask(); });
    auto action = event->ApplyHomeAction();
    engine::FrameLoop::Main().Run(3);
    EXPECT_FALSE(action.IsCompleted());
    flow.TrySetResult();
    // The action resumes on the frame loop, so it needs frames after the result is set.
    engine::FrameLoop::Main().Run(2);
    done = action.IsCompleted();
    EXPECT_TRUE(done);
}

}  // namespace
