/*
 * Checks the rules of a transfer as plain functions of numbers, with no world behind them: how
 * many blocks of a run stay behind, how long each block waits and which carrier comes next on the
 * loop.
 */
#include "gameplay/transfer/transfer_rules.h"

#include <gtest/gtest.h>

using namespace tidewind;

TEST(TransferRulesTest, TrimKeepsWholeColourGroupsThatFit) {
    struct Case {
        const char* name;
        TrimInputs in;
        int removed;
    };
    // E = 2, G = 2, four normal slots
    auto run = [](int n) {
        TrimInputs in;
        in.BlockCount = n;
        in.SlotElementCount = 2;
        in.GroupSlotCount = 2;
        in.NormalSlotCount = 4;
        return in;
    };
    auto slot = [&](int n, int occupied, int free) {
        auto in = run(n);
        in.Physics = PhysicsType::None;
        in.OccupiedSlots = occupied;
        in.FreeSlots = free;
        return in;
    };
    auto physics = [&](int n, int onSlots, bool loan, int loanRoom = -1) {
        auto in = run(n);
        in.ConveyorBlocks = onSlots;
        in.LoanSystem = loan;
        in.LoanRoom = loanRoom;
        return in;
    };
    // A colour group is 2 slots of 2 blocks, so 4 blocks. In the first row two free slots take 4
    // of the 6, and 2 are removed. In the fourth, one free slot holds only 2, less than a group,
    // so all 6 are removed. On a physics conveyor the capacity is 4 * 2 = 8. The loan cut goes to
    // the exact room: 6 blocks and room for 2 remove 4, with no rounding to groups.
    const Case cases[] = {
        {"slot: six blocks, room for four: one group leaves", slot(6, 2, 2), 2},
        {"slot: everything fits", slot(4, 2, 2), 0},
        {"slot: occupied slots reach the normal count", slot(2, 4, 1), 2},
        {"slot: no whole group fits", slot(6, 3, 1), 6},
        {"slot: extras give room beyond the normal slots", slot(6, 3, 3), 0},
        {"physics: fits the capacity", physics(4, 4, false), 0},
        {"physics: room for two slots keeps one group", physics(6, 4, false), 2},
        {"physics: full conveyor keeps nothing", physics(4, 8, false), 4},
        {"loan: full conveyor", physics(4, 8, true, 12), 4},
        {"loan: fits", physics(2, 4, true, 0), 0},
        {"loan: cut to the other carrier's room", physics(6, 4, true, 2), 4},
        {"loan: room larger than the run", physics(6, 4, true, 9), 0},
        {"loan: no carrier of that colour", physics(6, 4, true, -1), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(TrimRemoveCount(c.in), c.removed) << c.name;

    auto broken = slot(3, 0, 4);
    broken.SlotElementCount = 0;
    EXPECT_EQ(TrimRemoveCount(broken), 3) << "no slot can hold a block";
    auto noGroups = physics(6, 4, false);
    noGroups.GroupSlotCount = 0;
    EXPECT_EQ(TrimRemoveCount(noGroups), 2) << "whole slots without colour groups, no division by zero";
}

TEST(TransferRulesTest, DelaysGrowBySlotSteps) {
    // The first block leaves at once and each further one waits 0.125 s longer. A speed of 0 gives
    // no delay instead of a division by zero.
    const float expected[] = {0, 0.125f, 0.25f, 0.375f};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(TransferBlockDelay(i, 1, 2, 2, 0.5f), expected[i]) << i;
    EXPECT_EQ(TransferBlockDelay(3, 1, 0, 2, 0.5f), 0.0f) << "a stopped conveyor hands over at once";
    EXPECT_FLOAT_EQ(IntakeBlockDelay(2, 1, 2), 0.5f);
    EXPECT_EQ(IntakeBlockDelay(2, 1, 0), 0.0f);
}

TEST(TransferRulesTest, DownstreamIsTheNextCarrierBeyondReach) {
    // A 0.0625, D 0.104 (too close to A), B 0.1875, C 0.375 on a loop
    const std::vector<double> p{0.0625, 0.104, 0.1875, 0.375};
    // The last argument is the carrier's own place plus 0.0625. For A that is 0.125, so D at 0.104
    // is passed over and B at 0.1875 is the answer. From C the search starts at 0.4375, finds
    // nothing and begins again at the front.
    EXPECT_EQ(FindDownstreamTarget(p, 0, 0.125), 2) << "skips the carrier within reach";
    EXPECT_EQ(FindDownstreamTarget(p, 2, 0.25), 3);
    EXPECT_EQ(FindDownstreamTarget(p, 3, 0.4375), 0) << "wraps to the first";
    EXPECT_EQ(FindDownstreamTarget({0.5}, 0, 0.56), -1) << "alone";
    EXPECT_EQ(FindDownstreamTarget({0.5, 0.505}, 0, 0.56), -1) << "the same place is no target";
}
