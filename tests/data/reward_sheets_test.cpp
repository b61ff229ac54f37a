/*
 * Feeds short JSON texts straight into single reward sheet types and checks the values they
 * derive: parsed rewards, running sums and the keys that claims are stored under. LoadSheet fills
 * one sheet without a container, so no other sheet takes part and each text needs only the fields
 * its test reads. Bad input must surface as an exception, either from the load or, for sheets that
 * parse late, from the getter.
 */
#include "data/sheets/reward_sheets.h"

#include <gtest/gtest.h>

#include "sheet_test_support.h"

using namespace tidewind;
using namespace tidewind::test;

namespace {
class RewardSheetTest : public ::testing::Test {
protected:
    // Empties the persisted store before the test body and again after it. Claim flags read from
    // that store, so the check that a fresh claim is false depends on it.
    FreshPrefs prefs;
};
}  // namespace

TEST_F(RewardSheetTest, RewardListsParseAndSkipAsEachSheetSays) {
    // Item names match in any letter case, a third ':' part is ignored, and an item may be given
    // by number, as in "12:3". A line starting with '-' is skipped, so "Gold:20\n-later" yields
    // one reward.
    auto bp = LoadSheet<BattlePassSheet>(R"([{"Id": 0, "Free": "-", "Paid": "Gold:50\nshufflebooster:1:x"},
        {"Id": 1, "Free": "Gold:20\n-later", "Paid": "12:3"}])");
    EXPECT_TRUE(bp->At(0).FreeRewards.empty());
    EXPECT_EQ(bp->At(0).PaidRewards, (std::vector<RewardArgs>{{Item::Gold, 50}, {Item::ShuffleBooster, 1}}));
    EXPECT_EQ(bp->At(1).FreeRewards, (std::vector<RewardArgs>{{Item::Gold, 20}}));
    EXPECT_EQ(bp->At(1).PaidRewards, (std::vector<RewardArgs>{{Item::CapacityBooster, 3}}));
    EXPECT_EQ(bp->At(1).PaidClaim.Key(), "BattlePassPaidClaim_1");
    EXPECT_FALSE(bp->At(1).PaidClaim.Value());

    const char* bad[] = {
        R"([{"Id": 1, "Reward": "-"}])",           // the collection bar skips nothing
        R"([{"Id": 1, "Reward": "Gold"}])",        // no ':'
        R"([{"Id": 1, "Reward": "Diamonds:5"}])",  // no such item
        R"([{"Id": 1, "Reward": "Gold:five"}])",   // no quantity
        R"([{"Id": 1, "Reward": "Gold:5\n"}])",    // an empty line
    };
    for (const char* json : bad) EXPECT_THROW(LoadSheet<CollectionBarSheet>(json), std::exception) << json;
    // At takes a position while the claim key takes the row's Id, so the row at 0 has a key ending
    // in 4.
    auto bar = LoadSheet<CollectionBarSheet>(R"([{"Id": 4, "Reward": "Gold:5\nBlock:2", "Token": 3}])");
    EXPECT_EQ(bar->At(0).Rewards.size(), 2u);
    EXPECT_EQ(bar->At(0).Claim.Key(), "CollectionBarClaim_4");
}

TEST_F(RewardSheetTest, CoinRushSums) {
    auto sheet = LoadSheet<CoinRushSheet>(R"([{"Id": 1, "WinCount": 2, "Reward": 10},
        {"Id": 2, "WinCount": 3, "Reward": 20}, {"Id": 3, "WinCount": 5, "Reward": 40}])");
    // The offset sums the WinCount of the rows before the given one: 2 + 3 = 5 for the third row,
    // 0 for the first.
    EXPECT_EQ(sheet->GetWinCountOffset(sheet->At(2)), 5);
    EXPECT_EQ(sheet->GetWinCountOffset(sheet->At(0)), 0);
    EXPECT_EQ(sheet->GetTotalReward(), 70);
}

TEST_F(RewardSheetTest, StreakTowerMilestones) {
    auto sheet = LoadSheet<StreakTowerSheet>(R"([{"Id": 1, "MilestoneCount": 3, "Rewards": "Gold:5"},
        {"Id": 2, "MilestoneCount": 4, "Rewards": "x"}, {"Id": 3, "MilestoneCount": 5, "Rewards": "Gold:9\nBlock:1"}])");
    EXPECT_EQ(sheet->At(0).StageMilestone, 0);
    EXPECT_EQ(sheet->At(1).StageMilestone, 3);
    // A milestone starts where the earlier rows end, 3 + 4 = 7, and the maximum adds the last row
    // too: 7 + 5 = 12.
    EXPECT_EQ(sheet->At(2).StageMilestone, 7);
    EXPECT_EQ(sheet->MaxMilestoneCount, 12);
    EXPECT_FALSE(sheet->At(1).GetRewards().has_value());
    ASSERT_TRUE(sheet->At(2).GetRewards());
    EXPECT_EQ(sheet->At(2).GetRewards()->size(), 2u);
    EXPECT_EQ(sheet->At(2).Claim.Key(), "StreakTowerClaim_3");
    EXPECT_THROW(LoadSheet<StreakTowerSheet>(R"([{"Id": 1}, {"Id": 3}])"), std::exception);
    // An unknown item passes the load here, because the reward text is parsed only when GetRewards
    // is called.
    auto lazy = LoadSheet<StreakTowerSheet>(R"([{"Id": 1, "Rewards": "Nope:1"}])");
    EXPECT_THROW(lazy->At(0).GetRewards(), std::exception);
}

TEST_F(RewardSheetTest, WeeklyMissionsNumberTheirElements) {
    auto sheet = LoadSheet<WeeklyMissionSheet>(R"([{"Id": 2, "Elements": [
        {"Mission": "win:3", "Rewards": "Block:10\nGold:5"}, {"Mission": "Login:1", "Rewards": "Block:5"},
        {"Mission": "UseUndo:2", "Rewards": "Gold:1"}]}])");
    const auto& row = sheet->At(0);
    ASSERT_EQ(row.Elements.size(), 3u);
    EXPECT_EQ(row.Elements[0].MissionParse.Type, MissionType::Win);
    EXPECT_EQ(row.Elements[0].MissionParse.Quantity, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(row.Elements[i].Claim.Key(), "WeeklyMissionClaim_2_" + std::to_string(i));
    // Only Block rewards count towards this total: 10 + 5 = 15, with both Gold rewards left out.
    EXPECT_EQ(sheet->GetTotalRequiredBlockCount(), 15);
    EXPECT_THROW(LoadSheet<WeeklyMissionSheet>(
                     R"([{"Id": 1, "Elements": [{"Mission": "Fly:1", "Rewards": "Gold:1"}]}])"),
                 std::exception);
    auto progress = LoadSheet<WeeklyMissionProgressSheet>(
        R"([{"Id": 1, "RequiredBlockCount": 50, "Rewards": "Gold:50"}])");
    EXPECT_EQ(progress->At(0).Fulfill.Key(), "WeeklyMissionProgressFulfill_1");
}

TEST_F(RewardSheetTest, PacksDrawsAndGifts) {
    auto trip = LoadSheet<LondonTripSheet>(R"([{"Id": 1, "Gift": [{"Type": "None", "Quantity": 0}]},
        {"Id": 2, "Gift": [{"Type": "Gold", "Quantity": 2.5}]}, {"Id": 3}])");
    // A gift of type None and a row with no Gift are both left out, so only row 2 is listed.
    EXPECT_EQ(trip->GiftedIds, std::vector<int>{2});
    EXPECT_FLOAT_EQ(trip->At(1).Gift[0].Quantity, 2.5f);
    auto daily = LoadSheet<DailyRewardSheet>(R"([{"Id": "a", "Reward": "Gold:20", "Percent": 40},
        {"Id": "b", "Reward": "UndoBooster:1", "Percent": 15.5}])");
    EXPECT_FLOAT_EQ(daily->GetTotalPercent(), 55.5f);
    EXPECT_EQ(daily->Find("b")->GetReward(), (RewardArgs{Item::UndoBooster, 1}));
}
