/*
 * Feeds game messages to the weekly missions and follows them from counters to claims to gifts. A
 * message raises a counter while the event is joined; a claim needs a complete mission whose day
 * has come, and pays blocks into a bar and other items into the economy; TakeGifts then grants the
 * thresholds the bar has reached. Two clocks are involved: now decides the day of the week's
 * window, local decides when a login counts again. Counters and blocks are saved in preferences,
 * claims in the sheet rows, and completing the event resets them.
 */
#include "liveops/weeklymissions/weekly_missions.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/states/game_state_base.h"
#include "gameplay/features/boosters.h"
#include "gameplay/features/hidden_features.h"
#include "gameplay/level/level_messages.h"
#include "gameplay/outcome/outcome_messages.h"
#include "liveops/timed_event_fixture.h"
#include "services/ads/ads_provider.h"

using namespace tidewind;
using engine::DateTimeOffset;
using engine::TimeSpan;

namespace {

// Three days; day 1: win twice (10 blocks and gold), a streak of 3 (25 blocks); day 2: a login.
constexpr const char* kDays = R"([
  {"Id": 1, "Elements": [{"Mission": "Win:2", "Rewards": "Block:10\nGold:20"},
                         {"Mission": "WinStreak:3", "Rewards": "Block:25"}]},
  {"Id": 2, "Elements": [{"Mission": "Login:1", "Rewards": "Block:5"}]},
  {"Id": 3, "Elements": [{"Mission": "Revive:1", "Rewards": "Gold:5"}]}
])";
// Thresholds at 10 and 30 blocks, and the top at 40.
constexpr const char* kThresholds = R"([
  {"Id": 1, "RequiredBlockCount": 10, "Rewards": "Gold:50"},
  {"Id": 2, "RequiredBlockCount": 30, "Rewards": "ShuffleBooster:1"},
  {"Id": 3, "RequiredBlockCount": 40, "Rewards": "Gold:200"}
])";

struct WeeklyMissionsTest : test::TimedEventTest<WeeklyMissions> {
    // Two hours ahead of UTC and independent of now, so a test can move the local date without
    // moving the window's day.
    DateTimeOffset local = DateTimeOffset(2026, 3, 2, 9, 0, 0, TimeSpan::FromHours(2));
    void SetUp() override {
        TimedEventTest::SetUp();
        Start({{"Sheets/Local/WeeklyMissions", kDays}, {"Sheets/Local/WeeklyMissionProgress", kThresholds}});
        event->SetLocalClock([this] { return local; });
        Join();
    }
    // The day is the row's Id and starts at 1, the index starts at 0. The reference points into
    // the shared sheet, so a claim made later is visible through it; a day that is not in the
    // sheet must not be passed.
    const WeeklyMissions::Elem& Mission(int day, int index) {
        return sheets->WeeklyMissions->Find(day)->Elements[index];
    }
    void Win(ThemeType theme = ThemeType::Default) { Bus().Publish(LevelWinMessage{theme, 1, nullptr}); }
};

TEST_F(WeeklyMissionsTest, EachMessageFeedsItsCounterWhileJoinedOnly) {
    struct Case {
        const char* name;
        std::function<void(WeeklyMissionsTest&)> send;
        std::function<int(const WeeklyMissionsProgress&)> field;
        int expected;
    };
    // The returned lambda copies its arguments, as it runs after this call has ended. It publishes
    // the message directly, so the counter is tested without going through the economy.
    auto gold = [](bool add, Item item, int units) {
        return [=](WeeklyMissionsTest& t) {
            EconomyTransaction tx;
            tx.Item = item;
            tx.Units = units;
            if (add)
                t.Bus().Publish(EconomyAddMessage{tx, 0, units});
            else
                t.Bus().Publish(EconomyConsumeMessage{tx, units, 0});
        };
    };
    const Case cases[] = {
        {"a default win", [](auto& t) { t.Win(); }, [](auto& p) { return p.WinCount; }, 1},
        {"a colour theme counts as a plain win", [](auto& t) { t.Win(ThemeType::Blue); },
         [](auto& p) { return p.WinCount; }, 1},
        {"a hard win is not a plain win", [](auto& t) { t.Win(ThemeType::Hard); },
         [](auto& p) { return p.WinCount; }, 0},
        {"a hard win", [](auto& t) { t.Win(ThemeType::Hard); }, [](auto& p) { return p.WinHardCount; }, 1},
        {"a super-hard win", [](auto& t) { t.Win(ThemeType::SuperHard); },
         [](auto& p) { return p.WinSuperHardCount; }, 1},
        {"any win raises the streak", [](auto& t) { t.Win(ThemeType::Hard); },
         [](auto& p) { return p.WinStreak; }, 1},
        {"capacity", [](auto& t) { t.Bus().Publish(BoosterCompletedMessage{BoosterType::Capacity}); },
         [](auto& p) { return p.UseCapacityCount; }, 1},
        {"shuffle", [](auto& t) { t.Bus().Publish(BoosterCompletedMessage{BoosterType::Shuffle}); },
         [](auto& p) { return p.UseShuffleCount; }, 1},
        {"undo", [](auto& t) { t.Bus().Publish(BoosterCompletedMessage{BoosterType::Undo}); },
         [](auto& p) { return p.UseUndoCount; }, 1},
        {"gold spent", gold(false, Item::Gold, 70), [](auto& p) { return p.SpendGolds; }, 70},
        {"gold earned", gold(true, Item::Gold, 30), [](auto& p) { return p.EarnGolds; }, 30},
        {"lives earned are not gold", gold(true, Item::Life, 3), [](auto& p) { return p.EarnGolds; }, 0},
        {"a revive", [](auto& t) { t.Bus().Publish(ReviveMessage{}); }, [](auto& p) { return p.ReviveCount; },
         1},
        {"a reveal counts its blocks", [](auto& t) { t.Bus().Publish(HiddenBlockRevealMessage{4}); },
         [](auto& p) { return p.RevealCount; }, 4},
        {"a watched multiplier",
         [](auto& t) {
             t.Bus().Publish(RewardedVideoPostShowMessage{"level_win_multiplier", true});
         },
         [](auto& p) { return p.MultiplierCount; }, 1},
        {"an unwatched multiplier",
         [](auto& t) {
             t.Bus().Publish(RewardedVideoPostShowMessage{"level_win_multiplier", false});
         },
         [](auto& p) { return p.MultiplierCount; }, 0},
        {"another placement",
         [](auto& t) {
             t.Bus().Publish(RewardedVideoPostShowMessage{"revive_1", true});
         },
         [](auto& p) { return p.MultiplierCount; }, 0},
        {"a login", [](auto& t) { t.Bus().Publish(LoginMessage{}); }, [](auto& p) { return p.LoginCount; },
         1},
    };
    // Each case is sent twice, once joined and once after Leave, and must count the first time
    // only. The login mark is deleted before both, because local stands still here and a second
    // login on the same local day would be ignored anyway, whether joined or not.
    for (const auto& c : cases) {
        event->ClearAllProgress();
        Prefs::WeeklyMissionsLoginTimestamp.DeleteValue();
        c.send(*this);
        EXPECT_EQ(c.field(event->Progress()), c.expected) << c.name;
        EXPECT_EQ(c.field(Prefs::WeeklyMissionsProgress.Value()), c.expected) << c.name << ": saved at once";
        Leave();
        event->ClearAllProgress();
        Prefs::WeeklyMissionsLoginTimestamp.DeleteValue();
        c.send(*this);
        EXPECT_EQ(c.field(event->Progress()), 0) << c.name << ": not joined";
        Join();
    }
}

// Two values are kept for the streak: a loss sets the running one to 0, while the best stays at 3
// and decides completion. Otherwise a player could reach the mission and lose it again before
// claiming.
TEST_F(WeeklyMissionsTest, ALossBreaksTheStreakButTheStreakMissionStaysReached) {
    for (int i = 0; i < 3; ++i) Win();
    Bus().Publish(LevelLoseMessage{});
    EXPECT_EQ(event->GetQuantityOf(MissionType::WinStreak), 0) << "the count shown";
    EXPECT_EQ(event->Progress().MaxWinStreak, 3);
    EXPECT_TRUE(event->IsCompleted(Mission(1, 1))) << "completion reads the best streak";
    EXPECT_EQ(event->GetQuantityOf(MissionType::UseBoosters), 0);
    Bus().Publish(BoosterCompletedMessage{BoosterType::Undo});
    Bus().Publish(BoosterCompletedMessage{BoosterType::Shuffle});
    EXPECT_EQ(event->GetQuantityOf(MissionType::UseBoosters), 2) << "every booster together";
    EXPECT_EQ(event->GetQuantityOf(static_cast<MissionType>(99)), 0);
}

// Elapsed time is rounded up to whole days and held within the sheet's three: 24 hours sharp is
// still day 1, one second more is day 2, 49 hours is day 3, and nine days stay at 3. Without a
// joined window the day is 0.
TEST_F(WeeklyMissionsTest, TheDayCountsWholeDaysFromTheWindowStartWithinTheSheetsDays) {
    struct Case {
        TimeSpan after;
        int day;
    };
    DateTimeOffset start = now;
    for (auto c : {Case{TimeSpan::FromHours(1), 1}, Case{TimeSpan::FromHours(24), 1},
                   Case{TimeSpan::FromHours(24) + TimeSpan::FromSeconds(1), 2},
                   Case{TimeSpan::FromHours(49), 3}, Case{TimeSpan::FromDays(9), 3}}) {
        now = start + c.after;
        EXPECT_EQ(event->GetCurrentDay(), c.day) << c.after.TotalHours() << " h";
    }
    Leave();
    EXPECT_EQ(event->GetCurrentDay(), 0) << "not joined";
}

// The three logins fall at 07:00, 21:00 and 23:00 UTC on the same date, and the last comes only 16
// hours after the first. Neither a UTC date nor a 24-hour wait would count the third one; the
// local date does.
TEST_F(WeeklyMissionsTest, LoginsCountOncePerLocalDay) {
    Bus().Publish(LoginMessage{});
    local = local.AddHours(14);  // 23:00 the same local day
    Bus().Publish(LoginMessage{});
    EXPECT_EQ(event->Progress().LoginCount, 1);
    local = local.AddHours(2);  // 01:00 the next local day
    Bus().Publish(LoginMessage{});
    EXPECT_EQ(event->Progress().LoginCount, 2);
}

// A claim can be refused because the mission is incomplete, already claimed or not yet unlocked,
// or because the day or index does not exist, and a refusal returns false. Progress is counted
// even for a locked day: the revive sent on day 1 is enough for day 3 once 2.5 days, rounded up to
// 3, have passed.
TEST_F(WeeklyMissionsTest, AClaimPaysOnceAndOnlyWhenTheMissionIsCompleteAndItsDayHasCome) {
    Win();
    EXPECT_FALSE(event->Claim(1, 0)) << "one win of two";
    Win();
    int gold = Amount(Item::Gold);
    EXPECT_TRUE(event->Claim(1, 0));
    EXPECT_EQ(Amount(Item::Gold), gold + 20);
    EXPECT_EQ(event->BlockCount(), 10) << "blocks go to the bar, not the economy";
    EXPECT_EQ(Amount(Item::Block), 0);
    EXPECT_FALSE(event->Claim(1, 0)) << "a second tap pays nothing";
    EXPECT_EQ(Amount(Item::Gold), gold + 20);
    Bus().Publish(ReviveMessage{});
    EXPECT_FALSE(event->Claim(3, 0)) << "day 3 is still locked";
    now = now.AddDays(2.5);
    EXPECT_TRUE(event->Claim(3, 0));
    EXPECT_FALSE(event->Claim(9, 0));
    EXPECT_FALSE(event->Claim(1, 5));
}

// The text is written even when the method returns false, so it reads "0" with no badge. Two wins
// complete the first mission of day 1 but not the streak of 3, and the login joins the count after
// 36 hours, on day 2. Claiming a mission takes it out again.
TEST_F(WeeklyMissionsTest, TheBadgeCountsCompleteUnclaimedMissionsOfDaysSoFar) {
    std::string text;
    EXPECT_FALSE(event->CanShowNotificationBadge(text));
    EXPECT_EQ(text, "0");
    Bus().Publish(LoginMessage{});
    Win();
    Win();
    EXPECT_TRUE(event->CanShowNotificationBadge(text));
    EXPECT_EQ(text, "1") << "day 2's login is not yet counted";
    now = now.AddDays(1.5);
    event->CanShowNotificationBadge(text);
    EXPECT_EQ(text, "2");
    event->Claim(1, 0);
    event->CanShowNotificationBadge(text);
    EXPECT_EQ(text, "1");
}

// Gifts follow the bar, not the mission: 25 blocks pass the threshold of 10 only, and 35 pass 30
// but not 40. A gift that has been taken is not handed out again, so the last call returns
// nothing.
TEST_F(WeeklyMissionsTest, TwoThresholdsReachedByOneClaimOpenOneGiftThenTheNextOnTheFollowingClaim) {
    for (int i = 0; i < 3; ++i) Win();
    ASSERT_TRUE(event->Claim(1, 1));  // 25 blocks: past 10 and nearly 30
    auto gifts = event->TakeGifts();
    ASSERT_EQ(gifts.size(), 1u);
    EXPECT_EQ(gifts[0].Id, 1);
    ASSERT_TRUE(event->Claim(1, 0));  // 35 blocks: past 30
    gifts = event->TakeGifts();
    ASSERT_EQ(gifts.size(), 1u);
    EXPECT_EQ(gifts[0].Id, 2);
    EXPECT_EQ(Amount(Item::ShuffleBooster), 1) << "a gift is granted as it is taken";
    EXPECT_TRUE(event->TakeGifts().empty());
}

// While missions are still left to claim, TakeGifts hands out one gift per call: at 35 blocks two
// thresholds are reached, yet one gift comes back. Claiming day 3 adds gold but no blocks, and day
// 2 brings the bar to 40. With no claim left, the waiting gift and the new one come together.
TEST_F(WeeklyMissionsTest, AReachedGiftIsNeverLostWhenNoClaimIsLeftToCarryIt) {
    for (int i = 0; i < 3; ++i) Win();
    Bus().Publish(LoginMessage{});
    Bus().Publish(ReviveMessage{});
    now = now.AddDays(2.5);
    event->Claim(1, 0);
    event->Claim(1, 1);  // 35 blocks
    EXPECT_EQ(event->TakeGifts().size(), 1u);
    event->Claim(3, 0);
    event->Claim(2, 0);  // the week's last claim: 40 blocks reach the top too
    auto gifts = event->TakeGifts();
    ASSERT_EQ(gifts.size(), 2u) << "nothing later could carry the second";
    EXPECT_EQ(gifts[0].Id, 2);
    EXPECT_EQ(gifts[1].Id, 3);
}

// Completion has to grant before it resets, because the reached threshold can be worked out only
// while the 25 blocks are still stored. The balance is read after the claim, so the 50 gold can
// come from threshold 1 alone.
TEST_F(WeeklyMissionsTest, TheWeeksEndGrantsAReachedGiftAndStartsTheNextWeekFromZero) {
    for (int i = 0; i < 3; ++i) Win();
    event->Claim(1, 1);  // 25 blocks: threshold 1 reached, not yet taken
    Bus().Publish(LoginMessage{});
    int gold = Amount(Item::Gold);
    liveOps->Complete(LiveOps::WeeklyMissions);
    EXPECT_EQ(Amount(Item::Gold), gold + 50) << "the reached gift";
    EXPECT_EQ(event->Progress(), WeeklyMissionsProgress{});
    EXPECT_FALSE(Prefs::WeeklyMissionsProgress.Value().WinCount);
    EXPECT_FALSE(Prefs::WeeklyMissionsBlockCount.HasValue());
    EXPECT_FALSE(Prefs::WeeklyMissionsLoginTimestamp.HasValue());
    EXPECT_FALSE(Mission(1, 1).Claim.Value());
    EXPECT_FALSE(sheets->WeeklyMissionProgress->Find(1)->Fulfill.Value());
}

// The two claims are the second mission of day 1 and the first of day 2. The win streak is left
// unset although the best streak is 3, so a reader of this data must expect it to be absent.
TEST_F(WeeklyMissionsTest, CompletedDataNamesTheHighestClaimedMissionAndDay) {
    auto none = event->GetEventCompletedData();
    EXPECT_EQ(none.MaxMilestoneLevel, 0);
    EXPECT_EQ(none.MaxStageCompleted, 0);
    for (int i = 0; i < 3; ++i) Win();
    event->Claim(1, 1);
    Bus().Publish(LoginMessage{});
    now = now.AddDays(1.5);
    event->Claim(2, 0);
    auto data = event->GetEventCompletedData();
    EXPECT_EQ(data.MaxMilestoneLevel, 2);
    EXPECT_EQ(data.MaxStageCompleted, 2);
    EXPECT_FALSE(data.MaxWinStreak.has_value());
}

// AddBlock fills the bar without a claim. The bar is full at the blocks of all the missions
// together, 10 + 25 + 5 = 40, so 20 is half. The second object is built directly, so the win it
// reports must come from the saved progress.
TEST_F(WeeklyMissionsTest, ProgressIsReadBackAfterARestartAndTheBarMeasuresBlocks) {
    Win();
    event->AddBlock(20);
    EXPECT_FLOAT_EQ(event->GetProgress01(), 0.5f) << "20 of the 40 blocks of every mission";
    auto restarted = std::make_shared<WeeklyMissions>(*scope);
    restarted->Initialize();
    EXPECT_EQ(restarted->Progress().WinCount, 1);
}

}  // namespace
