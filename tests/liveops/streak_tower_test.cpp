/*
 * Plays wins and losses over the message bus against a three-stage tower and checks the saved
 * record, which holds the current streak, the streak last shown and the best one. The bus moves
 * the current streak and the best, the home action pays a chest, and Sync brings the shown value
 * level with the current one. The record lives in preferences and the chest claims in the sheet
 * rows; both last until the event completes.
 */
#include "liveops/streaktower/streak_tower.h"

#include <gtest/gtest.h>

#include "engine/async/task.h"
#include "engine/time/frame_loop.h"
#include "gameplay/level/level_messages.h"
#include "liveops/timed_event_fixture.h"

using namespace tidewind;

namespace {

// Starts 0, 3 and 7; the top is 7. Only stage 2 has a chest.
constexpr const char* kTower = R"([
  {"Id": 1, "MilestoneCount": 3, "Rewards": ""},
  {"Id": 2, "MilestoneCount": 4, "Rewards": "Gold:60\nShuffleBooster:1"},
  {"Id": 3, "MilestoneCount": 0, "Rewards": "-"}
])";

struct StreakTowerTest : test::TimedEventTest<StreakTower> {
    void SetUp() override {
        TimedEventTest::SetUp();
        // The remote item has to be set before Start, because the event reads it as it starts.
        // Join comes last, since it needs the sheets and the event that Start creates.
        remote->items["StreakTowerConfig"] = R"({"Active": true})";
        Start({{"Sheets/Local/StreakTower", kTower}});
        Join();
    }
    void Put(int current, int previous, int max) { Prefs::StreakTowerSave.Set({current, previous, max}); }
    void Win() { Bus().Publish(LevelWinMessage{ThemeType::SuperHard, 1, nullptr}); }
    void Lose() { Bus().Publish(LevelLoseMessage{}); }
    // Steps the frame loop until the action ends, ten frames at most. A failed ASSERT in here
    // returns from this helper only, so the calling test carries on.
    void RunHomeAction() {
        auto task = event->ApplyHomeAction();
        for (int i = 0; i < 10 && !task.IsCompleted(); ++i) engine::FrameLoop::Main().Step(1.f / 60);
        ASSERT_TRUE(task.IsCompleted());
        task.Result();
    }
};

// A win adds one to the current streak up to the top and leaves the shown value alone. A loss
// drops to the highest stage start not above the streak and keeps the old streak as the shown
// value: with starts 0, 3 and 7, a loss at 5 turns {5, 4, 5} into {3, 5, 5}.
TEST_F(StreakTowerTest, WinsClimbOneStepAndALossFallsToTheStartOfTheStageReached) {
    struct Case {
        const char* name;
        StreakTowerSave before;
        bool win;
        StreakTowerSave after;
    };
    const Case cases[] = {
        {"a win is one step, whatever the theme", {0, 0, 0}, true, {1, 0, 1}},
        {"the top is reached", {6, 6, 6}, true, {7, 6, 7}},
        {"and not passed", {7, 7, 7}, true, {7, 7, 7}},
        {"a loss in stage 2 falls to its start", {5, 4, 5}, false, {3, 5, 5}},
        {"a loss on a stage start costs nothing", {3, 3, 5}, false, {3, 3, 5}},
        {"a loss in stage 1 falls to 0", {2, 2, 2}, false, {0, 2, 2}},
        {"a loss at the top keeps the top", {7, 7, 7}, false, {7, 7, 7}},
    };
    for (const auto& c : cases) {
        Prefs::StreakTowerSave.Set(c.before);
        c.win ? Win() : Lose();
        EXPECT_EQ(event->Save(), c.after) << c.name;
    }
    Leave();
    Put(2, 2, 2);
    Win();
    Lose();
    EXPECT_EQ(event->Save(), (StreakTowerSave{2, 2, 2})) << "nothing moves while not joined";
}

TEST_F(StreakTowerTest, TheCheckpointAndMilestoneFollowTheStreak) {
    struct Case {
        int streak, stage;
    };
    for (auto c : {Case{0, 1}, Case{2, 1}, Case{3, 2}, Case{6, 2}, Case{7, 3}}) {
        Put(c.streak, c.streak, c.streak);
        ASSERT_TRUE(event->GetCheckpointStage());
        EXPECT_EQ(event->GetCheckpointStage()->Id, c.stage) << c.streak;
        EXPECT_EQ(event->GetMilestoneLevel(), c.stage - 1) << c.streak;
    }
    // The current streak and the best differ on purpose: the running analytics must report 5 and
    // the completed data 6.
    Put(5, 5, 6);
    auto data = event->GetAnalyticsData();
    ASSERT_TRUE(data);
    EXPECT_EQ((*data)["milestone_level"], AnalyticsValue(1));
    EXPECT_EQ((*data)["current_win_streak"], AnalyticsValue(5));
    auto done = event->GetEventCompletedData();
    EXPECT_EQ(done.MaxMilestoneLevel, 1);
    EXPECT_EQ(done.MaxWinStreak, 6);
}

TEST_F(StreakTowerTest, AChestIsClaimedOnceEvenWhenTheStreakRanPastItsStart) {
    for (int i = 0; i < 5; ++i) Win();  // 3 is passed without a home visit
    const StreakTower::Stage* stage = nullptr;
    ASSERT_TRUE(event->TryGetClaimableStage(stage)) << "the chest of stage 2 is kept";
    EXPECT_EQ(stage->Id, 2);
    int gold = Amount(Item::Gold);
    RunHomeAction();
    EXPECT_EQ(Amount(Item::Gold), gold + 60);
    EXPECT_EQ(Amount(Item::ShuffleBooster), 1);
    EXPECT_TRUE(stage->Claim.Value());
    EXPECT_FALSE(economy->IsUpdateIntercepted(Item::Gold))
        << "no reveal could release the counters: released here";
    Lose();  // back to 3, the chest's start
    EXPECT_FALSE(event->TryGetClaimableStage(stage)) << "a chest opens once a window";
    RunHomeAction();
    EXPECT_EQ(Amount(Item::Gold), gold + 60);
}

TEST_F(StreakTowerTest, TheHomeActionShowsAFallAndLeavesAClimbForTheScreen) {
    Put(3, 5, 5);
    // Stage 2 starts at 3, so its chest would be claimable at this streak. Marking it claimed
    // leaves the home action with nothing but the fall from 5 to 3.
    sheets->StreakTower->Find(2)->Claim.Set(true);
    RunHomeAction();
    EXPECT_EQ(event->Save(), (StreakTowerSave{3, 5, 5})) << "only the screen syncs what it has shown";
    event->Sync();
    EXPECT_EQ(event->Save(), (StreakTowerSave{3, 3, 5}));
    Put(2, 1, 2);
    RunHomeAction();
    EXPECT_EQ(event->Save(), (StreakTowerSave{2, 1, 2}));
}

TEST_F(StreakTowerTest, TheRecordSurvivesARestartAndTheWindowsEndClearsIt) {
    for (int i = 0; i < 4; ++i) Win();
    // Built directly and not resolved, because the container would hand back the singleton that
    // already holds the streak in memory. The new object can know the four wins only from the
    // saved record.
    auto restarted = std::make_shared<StreakTower>(*scope);
    restarted->Initialize();
    EXPECT_EQ(restarted->Save(), (StreakTowerSave{4, 0, 4}));
    sheets->StreakTower->Find(2)->Claim.Set(true);
    liveOps->Complete(LiveOps::StreakTower);
    EXPECT_FALSE(Prefs::StreakTowerSave.HasValue());
    EXPECT_FALSE(sheets->StreakTower->Find(2)->Claim.HasValue());
}

TEST_F(StreakTowerTest, SwitchedOffRemotelyOrByDefaultItNeitherJoinsNorShows) {
    EXPECT_TRUE(event->CanJoin());
    for (const char* item : {R"({"Active": false})", ""}) {
        if (*item)
            remote->items["StreakTowerConfig"] = item;
        else
            remote->items.erase("StreakTowerConfig");
        // A new instance is needed for each setting, as the item is read at the start. SetUp has
        // left the window open, so the switch must hide even an event that is already joined.
        StreakTower off(*scope);
        off.Initialize();
        EXPECT_FALSE(off.CanJoin()) << item;
        EXPECT_FALSE(off.CanShow()) << item;
        EXPECT_FALSE(off.CanShowInHome()) << item;
    }
}

}  // namespace
