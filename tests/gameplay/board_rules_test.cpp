/*
 * Checks the board's arithmetic as plain functions: grid indexing, slot counts and speeds, grid
 * choice, path subdivision, camera framing and the parsing of path cells. Nothing here needs a
 * world, a scene or a frame loop, and the tests share no state. Where a test loops over a table,
 * the failure text carries the case, so a broken row can be found.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/sheets/path_cells.h"
#include "data/sheets/sheet.h"
#include "gameplay/camera/camera_rules.h"
#include "gameplay/carriers/carrier_grid.h"
#include "gameplay/conveyor/conveyor_rules.h"
#include "gameplay/level/level_build_rules.h"

using namespace tidewind;
using engine::Vector3;
using engine::Vector3Int;

TEST(CarrierGridTest, IndexAndCoordinateRoundTrip) {
    // Within a layer the indices snake: 1 is (1, 0), 2 moves up to (1, 1) and 3 runs back to (0,
    // 1), so neighbouring indices are neighbouring cells.
    BlockSize two{2, 2, 4};
    std::vector<Vector3Int> layer = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(CarrierGrid::IndexToCoordinate(two, i), layer[i]) << i;
    EXPECT_EQ(CarrierGrid::IndexToCoordinate(two, 4), (Vector3Int{0, 0, 1})) << "next layer starts over";

    BlockSize size{3, 4, 2};
    for (int i = 0; i < size.Count(); ++i) {
        auto c = CarrierGrid::IndexToCoordinate(size, i);
        EXPECT_TRUE(CarrierGrid::Contains(size, c));
        EXPECT_EQ(CarrierGrid::CoordinateToIndex(size, c), i);
    }
    EXPECT_EQ(CarrierGrid::IndexToCoordinate(size, 3), (Vector3Int{2, 1, 0})) << "odd rows run back";
}

// An axis is index / (cells - 1) * extent + offset: x is 2 / 2 * 2 - 1 = 1 and z is 1 / 4 * 4 + 0
// = 1. With one cell the divisor would be zero, so y ignores its extent of 7.
TEST(CarrierGridTest, LocalPositionSpreadsOverTheContainer) {
    BlockSize size{3, 1, 5};
    Vector3 extent{2, 7, 4}, offset{-1, 0.5f, 0};
    auto p = CarrierGrid::CoordinateToLocalPosition(size, {2, 0, 1}, extent, offset);
    EXPECT_FLOAT_EQ(p.x, 1);
    EXPECT_FLOAT_EQ(p.y, 0.5f) << "a one-cell axis gives only the offset";
    EXPECT_FLOAT_EQ(p.z, 1);
}

TEST(CarrierGridTest, TopRunStopsAtColourLockAndCapacity) {
    struct Case {
        std::string colours;  // bottom first
        std::string locked;   // 'x' marks a transfer-locked block
        int capacity;
        int expected;
    };
    const Case cases[] = {
        {"RRBBB", ".....", 10, 3},  // the top colour run
        {"BBBBB", "..x..", 10, 2},  // stops at the locked block though the rest match
        {"BBBBB", "....x", 10, 0},  // a locked top block sends nothing
        {"BBBBB", ".....", 3, 3},   // never more than the capacity
        {"RRRR", "....", 2, 2},     // a custom capacity of 2
        {"", "", 4, 0},
    };
    for (const auto& c : cases) {
        // The run is counted from the highest index down. For BBBBB with a lock at index 2 it
        // takes 4 and 3 and stops, giving 2.
        int n = CarrierGrid::TopRunLength(
            static_cast<int>(c.colours.size()), c.capacity, [&](int i) { return c.colours[i]; },
            [&](int i) { return c.locked[i] == 'x'; });
        EXPECT_EQ(n, c.expected) << c.colours << " " << c.locked << " cap " << c.capacity;
    }
}

TEST(ConveyorRulesTest, SlotCountsNormaliseToWholeGroups) {
    // 10 / 4 = 2.5 goes up to 3 groups, or 12 slots; 9 / 4 = 2.25 goes down to 2 groups, or 8.
    EXPECT_EQ(NormalizeSlotCount(10, 4), 12) << "exactly half goes up";
    EXPECT_EQ(NormalizeSlotCount(9, 4), 8);
    EXPECT_EQ(NormalizeSlotCount(11, 4), 12);
    EXPECT_EQ(NormalizeSlotCount(12, 4), 12);
    EXPECT_EQ(NormalizeSlotCount(7, 0), 7) << "no groups: no division";

    // 5 * 4 * 4 = 80 blocks in all, 5 * 4 = 20 in a group, and 20 / 5 per slot = 4 slots. Zero
    // blocks per slot gives zero slots instead of a division.
    auto numbers = ComputeBlockNumbers({5, 4, 4}, 6, 1, 5);
    EXPECT_EQ(numbers.MaxBlockCount, 80);
    EXPECT_EQ(numbers.GroupBlockCount, 20);
    EXPECT_EQ(numbers.GroupSlotCount, 4);
    EXPECT_EQ(ComputeBlockNumbers({5, 4, 4}, 6, 1, 0).GroupSlotCount, 0);

    // room for twice the slots: halfway between S and 2S
    EXPECT_FLOAT_EQ(ConveyorBaseSpeed(2, 16, 4, 2, 1), 3);
    // The room of 8 equals the 4 * 2 slots, so spare track adds nothing and the result is 2 * 1.5
    // = 3. The last call has no slots to compare with and keeps the speed as given.
    EXPECT_FLOAT_EQ(ConveyorBaseSpeed(2, 8, 4, 2, 1.5f), 3);
    EXPECT_FLOAT_EQ(ConveyorBaseSpeed(2, 8, 0, 2, 1), 2);
}

TEST(ConveyorRulesTest, SpeedRulesApplyInPrecedence) {
    // The baseline has some slots occupied but not all, and a level index past the early ones, so
    // no rule applies and the multiplier is 1.
    auto base = [] {
        SpeedRuleInputs in;
        in.OccupiedSlots = 2;
        in.TotalSlots = 8;
        in.LevelIndex = 5;
        return in;
    };
    struct Case {
        const char* name;
        void (*set)(SpeedRuleInputs&);
        float expected;
    };
    const Case cases[] = {
        {"plain", [](SpeedRuleInputs&) {}, 1},
        {"revive beats everything",
         [](SpeedRuleInputs& i) {
             // The last carrier alone would give 1.8, so 0.2 shows that revive is looked at first.
             i.InReviveState = true;
             i.IsLastCarrier = true;
         },
         0.2f},
        {"empty and slower",
         [](SpeedRuleInputs& i) {
             // Early level and last carrier would both give 1.8, yet the empty rule comes before
             // them.
             i.OccupiedSlots = 0;
             i.LevelIndex = 0;
             i.IsLastCarrier = true;
         },
         0.2f},
        {"empty without slower",
         [](SpeedRuleInputs& i) {
             i.OccupiedSlots = 0;
             i.SlowerWhenConveyorEmpty = false;
         },
         1},
        {"hold held",
         [](SpeedRuleInputs& i) {
             i.HoldToSpeed = true;
             i.HoldInputActive = true;
             i.HoldSpeedMultiplier = 2.5f;
             i.IsLastCarrier = true;
         },
         2.5f},
        {"hold not held ignores later rules",
         [](SpeedRuleInputs& i) {
             // Hold mode without input settles on 1 and ends the search; the last carrier would
             // otherwise raise it to 1.8.
             i.HoldToSpeed = true;
             i.IsLastCarrier = true;
         },
         1},
        {"last carrier", [](SpeedRuleInputs& i) { i.IsLastCarrier = true; }, 1.8f},
        {"early level with blocks", [](SpeedRuleInputs& i) { i.LevelIndex = 1; }, 1.8f},
        {"full and faster",
         [](SpeedRuleInputs& i) {
             i.FasterWhenConveyorFull = true;
             i.OccupiedSlots = 8;
         },
         1.8f},
        {"sand loop full",
         [](SpeedRuleInputs& i) {
             i.Physics = PhysicsType::SandLoop;
             i.OccupiedRatio = 1;
         },
         5},
        {"sand loop quarter",
         [](SpeedRuleInputs& i) {
             // The occupied ratio scales the speed: 0.25 * 5 = 1.25.
             i.Physics = PhysicsType::SandLoopLite;
             i.OccupiedRatio = 0.25f;
         },
         1.25f},
        {"no traffic full",
         [](SpeedRuleInputs& i) {
             i.Physics = PhysicsType::NoTraffic;
             i.OccupiedRatio = 1;
         },
         1.5f},
    };
    for (const auto& c : cases) {
        auto in = base();
        c.set(in);
        EXPECT_FLOAT_EQ(ConveyorSpeedMultiplier(in), c.expected) << c.name;
    }
}

TEST(LevelBuildRulesTest, GridChoiceFollowsTheTrackBudget) {
    struct Case {
        PhysicsType type;
        int a;
        float b, length;
        int n;
        BlockSize expected;
    };
    // The budget is track length over slot groups, compared with the cells of a layer: 120 / 6 =
    // 20 is exactly 5 * 4, while 84 / 6 = 14 lies two away from both 4 * 3 and 4 * 4.
    const Case cases[] = {
        {PhysicsType::FreeAdaptive, 1, 1, 120, 6, {5, 4, 4}},  // budget 20 hit exactly
        {PhysicsType::FreeAdaptive, 1, 1, 84, 6, {4, 4, 4}},   // budget 14: a tie goes to the later
        {PhysicsType::Free, 1, 1, 600, 6, {4, 4, 4}},          // beyond the list: its last
        {PhysicsType::SandLoop, 2, 1, 60, 6, {5, 5, 8}},       // Z is four colour groups
        {PhysicsType::None, 1, 1, 120, 6, {5, 4, 4}},          // slot mode sizes as the default mode
        {PhysicsType::None, 3, 1, 84, 6, {3, 3, 12}},
        {PhysicsType::FreeAdaptive, 1, 1, 120, 0, {0, 0, 0}},  // no slot groups: no division
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseBlockGrid(c.type, c.a, c.b, c.length, c.n), c.expected)
            << static_cast<int>(c.type) << " L " << c.length;
}

TEST(LevelBuildRulesTest, SubdivisionAddsMidpoints) {
    // Closed, the four corners have four spans and give 4 + 4 = 8 points; open, they have three
    // and give 7.
    std::vector<Vector3> square = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
    auto closed = SubdividePath(square, true);
    ASSERT_EQ(closed.size(), 8u);
    EXPECT_EQ(closed[7], (Vector3{0, 0, 1})) << "the closing span gets its midpoint";
    EXPECT_EQ(SubdividePath(square, false).size(), 7u);
}

TEST(CameraRulesTest, BoundsFrameTheExtentFromTheFirstPoint) {
    // x runs from -3 to 5 with middle 1, z from -2 to 8 with middle 3. A target sits on the middle
    // of the other axis, pushed out by its offset: Top is 8 + 1 = 9, Left is -3 - 1 = -4.
    std::vector<Vector3> points = {{-3, 0, 0}, {5, 0, -2}, {1, 0, 8}};
    auto t = ComputeCameraTargets(points, {1, 1, 1, 1});
    EXPECT_EQ(t.Top, (Vector3{1, 0, 9}));
    EXPECT_EQ(t.Bottom, (Vector3{1, 0, -3}));
    EXPECT_EQ(t.Left, (Vector3{-4, 0, 3}));
    EXPECT_EQ(t.Right, (Vector3{6, 0, 3}));
    EXPECT_EQ(t.Center(), (Vector3{1, 0, 3}));

    std::vector<Vector3> small = {{10, 0, 10}, {12, 0, 11}};
    auto s = ComputeCameraTargets(small, {0, 0, 0, 0});
    EXPECT_EQ(s.Left, (Vector3{10, 0, 10.5f})) << "not widened to -100..100";
}

// A long board turns a quarter on a portrait screen and keeps its sheet's orientation where the
// turn would not draw it clearly larger: on a landscape screen, near-square, or already deep.
TEST(CameraRulesTest, ALongBoardTurnsOnlyWhereTheScreenAsksForIt) {
    const CameraOffsets shipped{1.5f, 1.5f, 0, 0};
    // The expected turns agree with comparing the view height either orientation needs. Unturned,
    // 10x5 with 3 of depth padding needs max(8, 10 / 0.5625) = 17.8; turned it needs max(13, 5 /
    // 0.5625) = 13, a clear gain. For 6x5 the figures are 10.7 and 9.
    struct Case {
        const char* what;
        float width, depth, aspect;
        CameraOffsets offsets;
        float turn;
    } cases[] = {
        {"10x5 board, portrait phone", 10, 5, 540.0f / 960, shipped, 90},
        {"8x5 board, portrait phone", 8, 5, 540.0f / 960, shipped, 90},
        {"10x5 board, landscape", 10, 5, 1280.0f / 720, shipped, 0},
        {"6x5 board, portrait: gains too little", 6, 5, 540.0f / 960, shipped, 0},
        {"5x10 board, portrait: already deep", 5, 10, 540.0f / 960, shipped, 0},
        {"5x10 board, landscape turns wide", 5, 10, 1280.0f / 720, shipped, 90},
        {"padding across counts: wide side offsets keep 8x5", 8, 5, 540.0f / 960, {0, 0, 4, 4}, 0},
        {"no screen", 10, 5, 0, shipped, 0},
        {"not a number", std::nanf(""), 5, 540.0f / 960, shipped, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScreenQuarterTurn(c.width, c.depth, c.aspect, c.offsets), c.turn) << c.what;
}

TEST(PathCellTest, ParsesPointsCarriersAndRejectsBadText) {
    auto points = ParsePathCell("3\n7-0.5");
    ASSERT_EQ(points.kind, PathCell::Kind::Points);
    ASSERT_EQ(points.Points.size(), 2u);
    EXPECT_EQ(points.Points[1].Number, 7);
    EXPECT_FLOAT_EQ(points.Points[1].Height, 0.5f);
    // The first dash separates and the rest is the height, so this is point 2 at -0.1.
    EXPECT_FLOAT_EQ(ParsePathCell("2--1e-1").Points[0].Height, -0.1f);

    // A letter in either case, then the angle, then the offset. The empty middle part keeps its
    // place, so the 2 still lands at index 2.
    auto carrier = ParsePathCell("a\n90\n1,,2");
    ASSERT_EQ(carrier.kind, PathCell::Kind::Carrier);
    EXPECT_EQ(carrier.Carrier, CarrierType::A);
    EXPECT_FLOAT_EQ(carrier.Angle, 90);
    EXPECT_TRUE(carrier.HasOffset);
    EXPECT_FLOAT_EQ(carrier.Offset[2], 2);
    EXPECT_EQ(ParsePathCell("-").kind, PathCell::Kind::None);
    EXPECT_EQ(ParsePathCell("").kind, PathCell::Kind::None);

    for (const char* bad : {"A\nninety", "A\n0\n1,x", "Q", "3\nfour", "0", "3-high"})
        EXPECT_THROW(ParsePathCell(bad), SheetError) << bad;

    SplineSheetGrid gap;
    gap.Cells = {{"1", 0, 0}, {"3", 1, 0}, {"A", 2, 2}};
    EXPECT_THROW(ValidatePathCells(gap), SheetError) << "point 2 missing";
    // Appended after 3: the numbers must have no gap, while the order of the cells doesn't matter.
    gap.Cells.push_back({"2", 2, 0});
    EXPECT_NO_THROW(ValidatePathCells(gap));
}
