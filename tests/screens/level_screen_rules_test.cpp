/*
 * Checks the decisions behind the level screen and its popups as plain functions: flags, counts,
 * levels or a time go in, and a role, a flag, an index or a number comes out. No view, scene or
 * container is built, so a failure points at the rule itself. Cases on both sides of a limit fix
 * where it lies.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "core/colors/theme_type.h"
#include "screens/level/booster_bar.h"
#include "screens/level/level_popups.h"
#include "screens/level/playing_monitor.h"

namespace tidewind {
namespace {

TEST(BoosterBarRules, ElementStateFollowsLockLevelSelectabilityAndCount) {
    // The lock is decided first: while the row is locked, neither the count nor selectability
    // matters, and reaching the level gives Unlock. Once unlocked, the level is no longer asked,
    // and with a usable booster the count alone picks between Available and None.
    struct Case {
        bool unlocked, atUnlockLevel, selectable;
        int count;
        StateRole expected;
    } cases[] = {
        {false, false, true, 3, StateRole::Lock},      // below the unlock level, whatever is owned
        {false, true, false, 0, StateRole::Unlock},    // the first update at the level unlocks it
        {true, true, true, 2, StateRole::Available},   // owned and usable
        {true, true, true, 0, StateRole::None},        // usable but none owned: a purchase
        {true, true, false, 2, StateRole::Disabled},   // owned but nothing to do with it now
        {true, false, true, 1, StateRole::Available},  // an unlocked row stays unlocked
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoosterContainer::ElementState(c.unlocked, c.atUnlockLevel, c.selectable, c.count),
                  c.expected)
            << c.unlocked << c.atUnlockLevel << c.selectable << " count " << c.count;
}

TEST(PlayingMonitorRules, HoldHintShowsOnTheLastCarrierUnlessHeldOrHeldRecently) {
    // With the last hold on level 3, level 7 is 7 - 3 = 4 levels on and stays quiet, while 8 - 3 =
    // 5 brings the hint back. Levels 0 to 2 skip this distance, so a hold on the same level
    // doesn't silence them.
    struct Case {
        int level, lastHold;
        bool held, lastCarrier, expected;
    } cases[] = {
        {0, 0, false, true, true},                               // the first three levels always remind
        {2, 2, false, true, true},   {2, 2, true, true, false},  // a held finger needs no hint
        {1, 1, false, false, false},                             // more than one carrier left
        {3, 3, false, true, false},  // from level 3 on: not within five levels of the last hold
        {7, 3, false, true, false},  {8, 3, false, true, true}, {8, 3, true, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlayingMonitor::HoldHintWanted(c.level, c.lastHold, c.held, c.lastCarrier), c.expected)
            << "level " << c.level << " last hold " << c.lastHold << " held " << c.held;
}

TEST(PlayingMonitorRules, OnlyHardThemesPlayABanner) {
    EXPECT_EQ(PlayingMonitor::BannerFor(ThemeType::Hard), InnerComponentRole::HardLevel);
    EXPECT_EQ(PlayingMonitor::BannerFor(ThemeType::SuperHard), InnerComponentRole::SuperHardLevel);
    // A theme without a banner gives an empty optional, so callers must test it before reading a
    // role.
    for (auto theme : {ThemeType::Default, ThemeType::Blue, ThemeType::Pink})
        EXPECT_FALSE(PlayingMonitor::BannerFor(theme).has_value()) << static_cast<int>(theme);
}

TEST(PlayingMonitorRules, DebugLevelInputIsAnIntegerClampedToTheLevelsThatExist) {
    // Typed levels count from 1 and indexes from 0, so "5" gives 4. With 42 levels the last index
    // is 41, where "43" and a number too big for an int both end; 0 and below end at 0. Text that
    // is not wholly an integer gives no value, so a typing slip doesn't start the first level.
    struct Case {
        std::string text;
        std::optional<int> expected;
    } cases[] = {
        {"5", 4},
        {" 12 ", 11},
        {"+3", 2},
        {"42", 41},
        {"43", 41},
        {"999999999999", 41},
        {"0", 0},
        {"-7", 0},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"4.5", std::nullopt},
        {"3x", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PlayingMonitor::DebugLevelIndex(c.text, 42), c.expected) << c.text;
    // With no levels there is no index to clamp to, so even a well-formed number gives nothing.
    EXPECT_EQ(PlayingMonitor::DebugLevelIndex("3", 0), std::nullopt) << "no levels, nothing to start";
}

TEST(PlayingMonitorRules, TimeScaleButtonCycles) {
    float scale = 1;
    std::string seen;
    // The assignment inside the call carries the scale into the next round. std::to_string writes
    // "2.000000", of which the first three characters are kept.
    for (int i = 0; i < 5; ++i)
        seen += std::to_string(scale = PlayingMonitor::NextTimeScale(scale)).substr(0, 3) + " ";
    EXPECT_EQ(seen, "2.0 3.0 0.0 0.5 1.0 ");
    // A scale that is not one of the steps goes to 0, which is a step, so the next press is back
    // in the cycle.
    EXPECT_EQ(PlayingMonitor::NextTimeScale(1.7f), 0);
}

TEST(RefillLivesRules, TheFreeRefillIsOfferedOnceWhenOutOfLives) {
    // Free needs all three conditions at once; the other rows each break one of them and fall back
    // to Gold.
    struct Case {
        bool firstFree, lifeAvailable, used;
        StateRole expected;
    } cases[] = {
        {true, false, false, StateRole::Free},
        {true, false, true, StateRole::Gold},
        {true, true, false, StateRole::Gold},
        {false, false, false, StateRole::Gold},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RefillLivesMonitor::OfferState(c.firstFree, c.lifeAvailable, c.used), c.expected)
            << c.firstFree << c.lifeAvailable << c.used;
}

TEST(HeartRules, PulseIsATriangleWaveOfTwoThirdsOfASecondPerHalf) {
    // The blend rises for 1 / 1.5 = 0.667 s and falls for as long, so a full pulse takes 1.333 s;
    // a quarter of it, 0.333 s, stands at one half.
    EXPECT_NEAR(HeartContainer::PulseBlend(0), 0, 1e-5);
    EXPECT_NEAR(HeartContainer::PulseBlend(1 / 1.5f), 1, 1e-5);
    EXPECT_NEAR(HeartContainer::PulseBlend(2 / 1.5f), 0, 1e-5);
    EXPECT_NEAR(HeartContainer::PulseBlend(0.5f / 1.5f), 0.5f, 1e-5);
}

}  // namespace
}  // namespace tidewind
