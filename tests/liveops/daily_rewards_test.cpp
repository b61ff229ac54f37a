/*
 * Checks the two decisions behind a daily reward as pure functions, with no container or stored
 * state: whether a reward is due, judged by local dates and the time since installation, and which
 * sheet row a given draw lands on.
 */
#include "liveops/dailyrewards/daily_rewards.h"

#include <gtest/gtest.h>

#include <optional>

#include "data/sheet_test_support.h"

using namespace tidewind;
using engine::DateTimeOffset;

namespace {
const engine::TimeSpan kLocal(2, 0, 0);  // a local clock two hours ahead of UTC
DateTimeOffset Local(int day, int h, int m = 0) {
    return DateTimeOffset(2026, 3, day, h, m, 0, kLocal);
}
}  // namespace

// The first reward waits a full 24 hours after installation, while later ones compare calendar
// dates: 23:59 to 00:00 is one minute apart and already due. In the last row the marker, 23:00 UTC
// on the 2nd, would be 01:00 on the 3rd in local time; converting it would make the reward look
// taken today.
TEST(DailyRewardDay, DueOnceALocalDayFromADayAfterInstallTable) {
    const DateTimeOffset install = Local(1, 10);
    struct Case {
        std::optional<DateTimeOffset> last;
        DateTimeOffset now;
        bool due;
        const char* why;
    } cases[] = {
        {std::nullopt, Local(1, 18), false, "the day of installation"},
        {std::nullopt, Local(2, 9, 59), false, "less than a day since install"},
        {std::nullopt, Local(2, 10), true, "a whole day since install"},
        {Local(2, 10), Local(2, 23, 59), false, "taken today"},
        {Local(2, 23, 59), Local(3, 0, 0), true, "a new local date at midnight"},
        {Local(3, 0, 30), Local(3, 1, 0), false, "00:30 local is still the 3rd although UTC is the 2nd"},
        // a marker taken on another clock counts on its own date
        {DateTimeOffset(2026, 3, 2, 23, 0, 0, engine::TimeSpan()), Local(3, 1, 30), true,
         "the 2nd in its own zone"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DailyRewardDay::IsDue(c.last, c.now, c.now, install), c.due) << c.why;
}

// Percentages add up along the sheet: a ends at 50, b at 80 and c at 100. Rows are tried in order
// and an upper bound belongs to its row, so 50 still gives a and 80 still gives b. The lower-case
// item name in row b must parse as well.
TEST(DailyRewardDraw, TheFirstRowWhoseSpanHoldsTheDrawWinsTable) {
    auto sheet = test::LoadSheet<DailyRewardSheet>(R"([
        {"Id": "a", "Reward": "Gold:20", "Percent": 50},
        {"Id": "b", "Reward": "shufflebooster:1", "Percent": 30},
        {"Id": "c", "Reward": "Life:30", "Percent": 20}])");
    ASSERT_FLOAT_EQ(sheet->GetTotalPercent(), 100);
    struct Case {
        float r;
        RewardInfo reward;
    } cases[] = {
        {0, {Item::Gold, 20}},
        {50, {Item::Gold, 20}},  // both bounds belong to the row
        {50.01f, {Item::ShuffleBooster, 1}},
        {80, {Item::ShuffleBooster, 1}},
        {80.5f, {Item::Life, 30}},
        {100, {Item::Life, 30}},
        {100.5f, {}},  // beyond the weights: nothing
    };
    for (auto c : cases) EXPECT_EQ(DailyRewards::RewardAt(sheet.get(), c.r), c.reward) << c.r;
    // Neither an empty sheet nor a null one has a row to hold the draw, so both give the default
    // reward.
    auto empty = test::LoadSheet<DailyRewardSheet>("[]");
    EXPECT_EQ(DailyRewards::RewardAt(empty.get(), 0), RewardInfo{});
    EXPECT_EQ(DailyRewards::RewardAt(nullptr, 0), RewardInfo{});
}
