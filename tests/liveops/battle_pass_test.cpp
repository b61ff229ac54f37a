/*
 * Exercises the battle pass event from the outside: sheet rows, a key balance and stored
 * preferences go in, and level, leftover keys, badge text, claims and win rewards are checked. A
 * test starts the event with its sheet and joins it before touching the balance. The level and the
 * claim flags live in preferences and outlast a single loop pass, so the table-driven tests reset
 * what the next case depends on. Keys are spent as levels fill, which is why expected balances are
 * what remains after earlier rows are paid for.
 */
#include "liveops/battlepass/battle_pass.h"

#include <gtest/gtest.h>

#include <string>

#include "gameplay/level/level_messages.h"
#include "liveops/timed_event_fixture.h"

using namespace tidewind;

namespace {

// Builds a JSON sheet of count rows with ids from 0, each needing the same number of keys. The raw
// string keeps \n as a backslash and an n, which JSON decodes to a line break between the two paid
// rewards; a real line break inside the quotes would be invalid JSON.
std::string Rows(int count, int keys = 10) {
    std::string rows = "[";
    for (int i = 0; i < count; ++i)
        rows += (i ? "," : "") + std::string("{\"Id\": ") + std::to_string(i) +
                R"(, "Free": "Gold:10", "Paid": "Gold:20\nUndoBooster:1", "KeyCount": )" +
                std::to_string(keys) + "}";
    return rows + "]";
}

struct BattlePassTest : test::TimedEventTest<BattlePass> {
    void StartWith(int rows) {
        Start({{"Sheets/Local/BattlePass", Rows(rows)}});
        Join();
    }
    void SetKeys(int keys) { SetBalance(Item::BattlePassKey, keys); }
    // The result of Find is dereferenced unchecked, so id must be a row of the sheet the test
    // started with.
    const BattlePass::Row& Row(int id) { return *sheets->BattlePass->Find(id); }
    // Handlers add to the list through the shared pointer while the message is being published, so
    // it is read only after Publish returns.
    std::vector<RewardInfo> Win(ThemeType theme) {
        auto rewards = std::make_shared<std::vector<RewardInfo>>();
        Bus().Publish(LevelWinMessage{theme, 1, rewards});
        return *rewards;
    }
};

TEST_F(BattlePassTest, FullLevelsTurnIntoTheNextAndTheLastLevelKeepsEveryKey) {
    StartWith(3);
    struct Case {
        int keys, level, balance;
        bool complete;
    };
    // With three rows of 10 keys, 25 pays for rows 0 and 1 and leaves 5 at level 2. 35 leaves 15
    // there: the last level spends nothing, so the balance stays 15 while the current count is
    // capped at 10.
    for (auto c : {Case{0, 0, 0, false}, Case{9, 0, 9, false}, Case{10, 1, 0, false}, Case{25, 2, 5, false},
                   Case{35, 2, 15, true}, Case{30, 2, 10, true}}) {
        // Each case must start from level 0, or its keys would be counted from the level the
        // previous case reached.
        Prefs::BattlePassLevel.Set(0);
        SetKeys(c.keys);
        EXPECT_EQ(event->GetCurrentLevel(), c.level) << c.keys;
        EXPECT_EQ(event->GetTotalKeyCount(), c.balance) << c.keys;
        EXPECT_EQ(event->GetCurrentKeyCount(), std::min(c.balance, 10)) << c.keys;
        EXPECT_EQ(event->IsProgressComplete(), c.complete) << c.keys;
    }
    Prefs::BattlePassLevel.Set(7);
    SetKeys(0);
    EXPECT_EQ(event->GetCurrentLevel(), 2) << "a level the sheet lacks falls back to the last";
}

TEST_F(BattlePassTest, AStoredCumulativeCountIsMigratedOnce) {
    StartWith(6);
    struct Case {
        const char* name;
        int keys;
        std::vector<int> freeClaims;
        int level, balance;
    };
    // Six rows of 10 keys. A claim on row 3 proves level 4 was reached, beyond what 25 keys buy,
    // so the balance restarts at 0. 70 keys pay for five rows and leave 20 on the last.
    const Case cases[] = {
        {"no claims: keys decide", 25, {}, 2, 5},
        {"a claim ahead of the keys moves past it", 25, {3}, 4, 0},
        {"a claim behind the keys changes nothing", 25, {0}, 2, 5},
        {"the last row claimed: the pass is full", 3, {5}, 5, 10},
        {"more keys than the whole pass", 70, {}, 5, 20},
    };
    for (const auto& c : cases) {
        for (int id = 0; id < 6; ++id) Row(id).FreeClaim.DeleteValue();
        for (int id : c.freeClaims) Row(id).FreeClaim.Set(true);
        // A missing level marks the balance as a cumulative count; once a level is stored, the
        // migration does not run again.
        Prefs::BattlePassLevel.DeleteValue();
        SetKeys(c.keys);
        EXPECT_EQ(event->GetCurrentLevel(), c.level) << c.name;
        EXPECT_EQ(event->GetTotalKeyCount(), c.balance) << c.name;
        EXPECT_TRUE(Prefs::BattlePassLevel.HasValue()) << c.name;
    }
}

TEST_F(BattlePassTest, TheBadgeCountsUnclaimedTracksBelowTheCurrentLevel) {
    StartWith(4);
    struct Case {
        const char* name;
        int keys;
        bool premium;
        std::vector<int> claimed;  // free and paid of these rows
        bool shown;
        const char* text;
    };
    // 25 keys reach level 2, so rows 0 and 1 count: 2 free tracks, 4 with premium, and 2 again
    // once both tracks of row 0 are claimed.
    const Case cases[] = {
        {"level 0 has nothing below it", 9, false, {}, false, "0"},
        {"the current level is never counted, full or not", 10, false, {}, true, "1"},
        {"two rows below, free only", 25, false, {}, true, "2"},
        {"premium counts the paid track too", 25, true, {}, true, "4"},
        {"claimed rows drop out", 25, true, {0}, true, "2"},
    };
    for (const auto& c : cases) {
        for (int id = 0; id < 4; ++id) {
            Row(id).FreeClaim.Set(false);
            Row(id).PaidClaim.Set(false);
        }
        for (int id : c.claimed) {
            Row(id).FreeClaim.Set(true);
            Row(id).PaidClaim.Set(true);
        }
        Prefs::BattlePassLevel.Set(0);
        Prefs::BattlePassPremium.Set(c.premium);
        SetKeys(c.keys);
        std::string text;
        EXPECT_EQ(event->CanShowNotificationBadge(text), c.shown) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
}

TEST_F(BattlePassTest, ATrackWithoutRewardsIsNeitherClaimableNorCounted) {
    // row 1's free track is a skipped line: the badge must clear once the rest is claimed
    Start({{"Sheets/Local/BattlePass", R"([
        {"Id": 0, "Free": "Gold:10", "Paid": "Gold:20", "KeyCount": 10},
        {"Id": 1, "Free": "-", "Paid": "Gold:20", "KeyCount": 10},
        {"Id": 2, "Free": "Gold:10", "Paid": "-", "KeyCount": 10},
        {"Id": 3, "Free": "Gold:10", "Paid": "Gold:20", "KeyCount": 10}])"}});
    Join();
    // Level 3 puts rows 0 to 2 below the current one. Only rows 0 and 2 have a free reward, hence
    // a badge of 2.
    Prefs::BattlePassLevel.Set(3);
    SetKeys(0);
    std::string text;
    EXPECT_TRUE(event->CanShowNotificationBadge(text));
    EXPECT_EQ(text, "2");
    EXPECT_FALSE(event->Claim(1, false));
    EXPECT_FALSE(Row(1).FreeClaim.Value());
    EXPECT_TRUE(event->Claim(0, false));
    EXPECT_TRUE(event->Claim(2, false));
    EXPECT_FALSE(event->CanShowNotificationBadge(text));
    EXPECT_EQ(text, "0");
    Prefs::BattlePassPremium.Set(true);
    EXPECT_TRUE(event->CanShowNotificationBadge(text));
    EXPECT_EQ(text, "2") << "rows 0 and 1 pay on the paid track, row 2 does not";
    EXPECT_FALSE(event->Claim(2, true));
}

TEST_F(BattlePassTest, AWinWhileJoinedAddsTheThemesKeysToTheRewards) {
    StartWith(3);
    struct Case {
        ThemeType theme;
        int keys;
    };
    for (auto c : {Case{ThemeType::Default, 1}, Case{ThemeType::Pink, 1}, Case{ThemeType::Hard, 2},
                   Case{ThemeType::SuperHard, 3}}) {
        auto rewards = Win(c.theme);
        ASSERT_EQ(rewards.size(), 1u) << EnumName(c.theme);
        EXPECT_EQ(rewards[0], (RewardInfo{Item::BattlePassKey, c.keys})) << EnumName(c.theme);
    }
    EXPECT_EQ(event->GetTotalKeyCount(), 0) << "the win screen pays the keys, not the pass";
    // Two rows take 20 of the 30 keys and the last keeps 10, which completes the pass.
    SetKeys(30);
    EXPECT_TRUE(Win(ThemeType::Hard).empty()) << "a complete pass earns nothing";
    // Emptying the balance makes the pass incomplete again, so the next empty list can only come
    // from having left.
    SetKeys(0);
    Leave();
    EXPECT_TRUE(Win(ThemeType::Hard).empty()) << "not joined";
}

TEST_F(BattlePassTest, CompletingClearsTheWindowButKeepsTheTutorialFlag) {
    StartWith(3);
    Prefs::BattlePassTutorial.Set(true);
    Prefs::BattlePassPremium.Set(true);
    Row(1).FreeClaim.Set(true);
    Row(1).PaidClaim.Set(true);
    SetKeys(25);
    // Taken before Complete, which clears the level and premium preferences this data reflects.
    auto data = event->GetEventCompletedData();
    EXPECT_EQ(data.MaxMilestoneLevel, 2);
    EXPECT_EQ(data.FinalTrackStatus, LiveOpsStatus::Premium);
    liveOps->Complete(LiveOps::BattlePass);
    EXPECT_EQ(event->GetTotalKeyCount(), 0);
    EXPECT_FALSE(Prefs::BattlePassPremium.HasValue());
    EXPECT_FALSE(Prefs::BattlePassLevel.HasValue());
    EXPECT_FALSE(Row(1).FreeClaim.HasValue());
    EXPECT_FALSE(Row(1).PaidClaim.HasValue());
    EXPECT_TRUE(Prefs::BattlePassTutorial.Value());
    EXPECT_FALSE(event->IsTutorialRequired()) << "the tutorial does not play again";
    // With the flag off and no keys, only the earlier window can still rule the tutorial out.
    Prefs::BattlePassTutorial.Set(false);
    Join();
    EXPECT_FALSE(event->IsTutorialRequired()) << "a second window needs none either";
}

TEST_F(BattlePassTest, TheTutorialIsForAFirstWindowWithoutKeys) {
    StartWith(3);
    EXPECT_TRUE(event->IsTutorialRequired());
    SetKeys(1);
    EXPECT_FALSE(event->IsTutorialRequired());
    // Back to no keys, so the flag alone decides the last check.
    SetKeys(0);
    Prefs::BattlePassTutorial.Set(true);
    EXPECT_FALSE(event->IsTutorialRequired());
}

}  // namespace
