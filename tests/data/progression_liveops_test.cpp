/*
 * Checks how areas, boosters, features, attribution tokens, timed events and home slots combine
 * sheet rows with saved player state. Rows hold the fixed data, while counts, locks, timestamps
 * and rotation live in preferences under keys built per row, so that state survives a reload of
 * the sheet. The fixture starts from fresh preferences, and tests move the saved level to drive
 * the unlock rules. Times are passed in explicitly, so the schedule results do not depend on the
 * clock.
 */
#include <gtest/gtest.h>

#include "data/sheets/liveops_sheets.h"
#include "data/sheets/progression_sheets.h"
#include "sheet_test_support.h"

using namespace tidewind;
using namespace tidewind::test;

namespace {
class ProgressionTest : public ::testing::Test {
protected:
    FreshPrefs prefs;
    // The saved level counts from 0 and is one below the level numbers in the sheets: SetLevel(9)
    // reaches an UnlockLevel of 10.
    void SetLevel(int level) { Prefs::Level.Set(level); }
};

engine::DateTimeOffset At(int y, int m, int d, int h, int min = 0) {
    return engine::DateTimeOffset(y, m, d, h, min, 0, engine::TimeSpan());
}
}  // namespace

TEST_F(ProgressionTest, AreasUnlockByLevelNumber) {
    auto areas = LoadSheet<AreaSheet>(R"([{"Id": 1, "Type": "NewYork", "UnlockLevel": 1},
        {"Id": 2, "Type": "Paris", "UnlockLevel": 10}, {"Id": 3, "Type": "London", "UnlockLevel": 25}])");
    EXPECT_TRUE(areas->At(0).IsUnlocked());
    EXPECT_FALSE(areas->At(1).IsUnlocked());
    // The key carries 1 for the row whose Id is 2. Changing this numbering would detach unlocks
    // that players have already saved.
    EXPECT_EQ(areas->At(1).Unlocked.Key(), "Area_1_Unlocked");
    SetLevel(9);
    EXPECT_EQ(areas->GetCurrentArea()->Type, AreaType::Paris);
    EXPECT_EQ(areas->GetPreviousArea()->Index, 0);
    const AreaSheetRow* completed = nullptr;
    // Takes the level number as the sheet writes it and finds the area with UnlockLevel 10 while
    // it is still locked. Once Unlock has run, the same call returns false, so an area is not
    // reported twice.
    EXPECT_TRUE(areas->TryGetCompletedArea(10, completed));
    completed->Unlock();
    EXPECT_FALSE(areas->TryGetCompletedArea(10, completed));
    SetLevel(0);
    EXPECT_EQ(areas->GetPreviousArea(), nullptr);
    // a reload makes new rows over the same keys
    auto again = LoadSheet<AreaSheet>(R"([{"Id": 1, "UnlockLevel": 1}, {"Id": 2, "UnlockLevel": 10}])");
    EXPECT_TRUE(again->At(1).IsUnlocked());
}

TEST_F(ProgressionTest, BoostersKeepCountsInTheEconomyAndStartLocked) {
    auto boosters = LoadSheet<BoosterSheet>(R"([{"Id": "Capacity", "UnlockLevel": 6, "Cost": 190},
        {"Id": "Shuffle", "UnlockLevel": 9}])");
    const auto& capacity = boosters->At(0);
    EXPECT_FALSE(capacity.IsUnlocked());
    EXPECT_EQ(capacity.Lock.Key(), "LockOf_Capacity");
    // The count is stored under the number of the economy item, not under the booster's name, so
    // AddCount and a direct read of the preference see the same value.
    EXPECT_EQ(capacity.Count.Key(), "economy_item_quantity_12");
    capacity.AddCount(2);
    // Having stock is enough here; the booster is still locked at this point.
    EXPECT_TRUE(capacity.IsAvailable());
    EXPECT_EQ(engine::PlayerPrefs::GetInt("economy_item_quantity_12"), 2);
    capacity.Unlock();
    EXPECT_TRUE(capacity.IsUnlocked());
    SetLevel(4);
    EXPECT_FALSE(capacity.IsAtUnlockLevel());
    SetLevel(5);
    EXPECT_TRUE(capacity.IsAtUnlockLevel());
    BoosterType type;
    EXPECT_TRUE(boosters->TryGetUnlockedBooster(9, type));
    EXPECT_EQ(type, BoosterType::Shuffle);
    // a booster without an economy item cannot be a row
    EXPECT_THROW(LoadSheet<BoosterSheet>(R"([{"Id": "Hammer"}])"), std::exception);
}

TEST_F(ProgressionTest, FeatureProgressBetweenUnlocks) {
    auto features = LoadSheet<FeatureSheet>(R"([{"Id": "Ice", "UnlockLevel": 11, "Progress": true},
        {"Id": "Rock", "UnlockLevel": 6, "Progress": true}, {"Id": "Tag", "UnlockLevel": 8}])");
    SetLevel(8);
    auto p = features->GetCurrentProgress();
    ASSERT_TRUE(p.HasProgress());
    EXPECT_EQ(p.NextFeature->Id, FeatureType::Ice);
    // Saved level 8 lies between Rock at 6 and Ice at 11, a span of 5: from (8 - 6) / 5 = 0.4 to
    // (9 - 6) / 5 = 0.6. Tag at 8 has no Progress flag and must not shorten the span. Rows may
    // come in any order, as Ice stands before Rock.
    EXPECT_FLOAT_EQ(p.FromPercent, 0.4f);
    EXPECT_FLOAT_EQ(p.ToPercent, 0.6f);
    SetLevel(4);
    p = features->GetCurrentProgress();
    EXPECT_EQ(p.NextFeature->Id, FeatureType::Rock);
    SetLevel(20);
    EXPECT_FALSE(features->GetCurrentProgress().HasProgress());
    FeatureType f;
    // The Progress flag matters to the bar only; Tag lacks it and its unlock is still found.
    EXPECT_TRUE(features->TryGetUnlockedFeature(8, f));
    auto first = LoadSheet<FeatureSheet>(R"([{"Id": "Ice", "UnlockLevel": 1, "Progress": true}])");
    SetLevel(0);
    EXPECT_FLOAT_EQ(first->GetCurrentProgress().ToPercent, 1.0f);
    EXPECT_EQ(f, FeatureType::Tag);
}

TEST_F(ProgressionTest, AttributionTokens) {
    auto events = LoadSheet<AdjustEventSheet>(R"([{"Id": "5_level_reached", "AndroidToken": "abc"},
        {"Id": "unknown_purchase_consumable", "AndroidToken": "u"}, {"Id": "first_purchase_consumable", "AndroidToken": "f"}])");
    std::string token;
    EXPECT_TRUE(events->TryGetLevelReachedToken(5, token));
    EXPECT_EQ(token, "abc");
    EXPECT_FALSE(events->TryGetLevelReachedToken(6, token));
    // A miss clears the token, so the earlier "abc" cannot be sent for the wrong level.
    EXPECT_EQ(token, "");
    // The first purchase has a row of its own. The sixth has none here and falls back to the
    // "unknown" row.
    EXPECT_TRUE(events->TryGetPurchaseConsumableToken(6, token));
    EXPECT_EQ(token, "u");
    EXPECT_TRUE(events->TryGetPurchaseConsumableToken(1, token));
    EXPECT_EQ(token, "f");
}

TEST_F(ProgressionTest, LiveOpsRowsPersistPerEventAndReadWeeklyMoments) {
    auto sheet =
        LoadSheet<LiveOpsSheet>(R"([{"Id": "CoinRush", "WeeklyScheduleUtc": "Monday-10\nthursday-18"},
        {"Id": "BattlePass", "WeeklyScheduleUtc": "-"}, {"Id": "LavaQuest"}])");
    const auto& coin = *sheet->Find(LiveOps::CoinRush);
    EXPECT_EQ(coin.JoinCount.Key(), "JoinCount_CoinRush");
    EXPECT_EQ(coin.RefreshTimestampUtc.Key(), "RefreshTimestamp_CoinRush");
    EXPECT_EQ(coin.IntervalTimestampUtc.Key(), "IntervalTimestamp_CoinRush");
    // MinValue stands for an event that was never joined.
    EXPECT_EQ(coin.JoinTimestampUtc.Value(), engine::DateTimeOffset::MinValue());
    EXPECT_EQ(coin.JoinCount.Value(), 0);
    ASSERT_TRUE(coin.WeeklyMoments);
    ASSERT_EQ(coin.WeeklyMoments->size(), 2u);
    EXPECT_EQ((*coin.WeeklyMoments)[0].Day, 1);
    EXPECT_EQ((*coin.WeeklyMoments)[1].Day, 4);
    EXPECT_EQ((*coin.WeeklyMoments)[1].Hour, 18);
    // A "-" cell and a missing column both mean no schedule.
    EXPECT_FALSE(sheet->Find(LiveOps::BattlePass)->WeeklyMoments);
    EXPECT_FALSE(sheet->Find(LiveOps::LavaQuest)->HasWeeklySchedule());

    coin.JoinTimestampUtc.Set(At(2026, 3, 1, 9, 30));
    // Saved as text with seven fraction digits and an explicit offset, which reads back to the
    // same moment.
    EXPECT_EQ(engine::PlayerPrefs::GetString("JoinTimestamp_CoinRush"), "2026-03-01T09:30:00.0000000+00:00");
    EXPECT_EQ(coin.JoinTimestampUtc.Value(), At(2026, 3, 1, 9, 30));

    for (const char* bad : {"Someday-3", "Monday", "Monday-x"})
        EXPECT_THROW(LoadSheet<LiveOpsSheet>(std::string(R"([{"Id": "CoinRush", "WeeklyScheduleUtc": ")") +
                                             bad + "\"}]"),
                     std::exception)
            << bad;
}

TEST_F(ProgressionTest, JoinStartTimes) {
    auto sheet = LoadSheet<LiveOpsSheet>(R"([
        {"Id": "CoinRush", "Sync": true, "RefreshMinutes": 1440, "IntervalMinutes": 60},
        {"Id": "StreakTower", "WeeklyScheduleUtc": "Monday-10\nThursday-18", "IntervalMinutes": 5},
        {"Id": "LavaQuest", "IntervalMinutes": 30}, {"Id": "PiggyBank"}])");
    const auto& synced = *sheet->Find(LiveOps::CoinRush);
    // windows of 25 h from 2026-01-01 11:00, rounded down (before the anchor too)
    EXPECT_EQ(synced.GetJoinStartTime(At(2026, 1, 3, 13, 30)), At(2026, 1, 3, 13));
    // One hour before the anchor belongs to the window that began 25 hours earlier. Rounding
    // toward zero would give the anchor itself, a start later than the time asked about.
    EXPECT_EQ(synced.GetJoinStartTime(At(2026, 1, 1, 10)), At(2025, 12, 31, 10));
    const auto& weekly = *sheet->Find(LiveOps::StreakTower);
    // 2026-03-04 is a Wednesday
    EXPECT_EQ(weekly.GetJoinStartTime(At(2026, 3, 4, 12)), At(2026, 3, 2, 10));
    // A moment counts from its exact hour on. An hour before Monday's moment, as in the next
    // check, the search goes back across the week to Thursday.
    EXPECT_EQ(weekly.GetJoinStartTime(At(2026, 3, 5, 18)), At(2026, 3, 5, 18));
    EXPECT_EQ(weekly.GetJoinStartTime(At(2026, 3, 2, 9)), At(2026, 2, 26, 18));
    const auto& plain = *sheet->Find(LiveOps::LavaQuest);
    EXPECT_EQ(plain.GetJoinStartTime(At(2026, 5, 5, 5)), At(2026, 5, 5, 5));
    // The cooldown applies to an event that has an interval but neither Sync nor a weekly
    // schedule; PiggyBank fails for want of an interval.
    EXPECT_TRUE(plain.HasPostCompletionCooldown());
    EXPECT_FALSE(synced.HasPostCompletionCooldown());
    EXPECT_FALSE(weekly.HasPostCompletionCooldown());
    EXPECT_FALSE(sheet->Find(LiveOps::PiggyBank)->HasPostCompletionCooldown());
}

TEST_F(ProgressionTest, HomeSlotsRotateAndLock) {
    auto slots = LoadSheet<HomeLiveOpsSheet>(R"([{"Id": 3, "UnlockLevel": 5, "Position": "Top",
        "Order": "BattlePass\ncoinrush"}, {"Id": 4, "Order": "CoinRush"}])");
    const auto& slot = slots->At(0);
    EXPECT_EQ(slot.OrderIdx.Key(), "HomePopup_3_OrderIdx");
    EXPECT_EQ(slot.Position, HomeSlotPosition::Top);
    EXPECT_EQ(slot.GetCurrent(), LiveOps::BattlePass);
    slot.MoveToNext();
    EXPECT_EQ(slot.GetCurrent(), LiveOps::CoinRush);
    slot.MoveToNext();
    EXPECT_EQ(slot.GetCurrent(), LiveOps::BattlePass);
    // Both slots list CoinRush and the first row wins. Slot 3 shows BattlePass at this point, so
    // the whole order is searched, not just the current entry.
    EXPECT_EQ(slots->FindSlot(LiveOps::CoinRush)->Id, 3);
    EXPECT_EQ(slots->FindSlot(LiveOps::LavaQuest), nullptr);
    Prefs::Level.Set(3);
    EXPECT_TRUE(slot.IsLocked());
    Prefs::Level.Set(4);
    EXPECT_FALSE(slot.IsLocked());
    // The line breaks of the first entry are swapped for JSON escapes below, since a raw line
    // break is invalid inside a JSON string. The load then fails on the empty line in the order
    // and not on the JSON syntax.
    for (const char* bad : {"BattlePass\n\nCoinRush", "Nothing", ""})
        EXPECT_THROW(
            LoadSheet<HomeLiveOpsSheet>(
                std::string(R"([{"Id": 1, "Order": ")") +
                (std::string(bad) == "BattlePass\n\nCoinRush" ? "BattlePass\\n\\nCoinRush" : bad) + "\"}]"),
            std::exception)
            << bad;
}
