/*
 * Checks seeded random numbers: equal seeds must give equal sequences, ranges must keep their
 * bounds, and seeding the shared source again must restart its sequence.
 */
#include "engine/random/random.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tidewind::engine;

TEST(RandomTest, SameSeedSameSequenceAndFixedOutput) {
    RandomGenerator a(42), b(42), c(43);
    std::vector<uint32_t> sa, sb, sc;
    for (int i = 0; i < 16; ++i) {
        sa.push_back(a.NextUInt());
        sb.push_back(b.NextUInt());
        sc.push_back(c.NextUInt());
    }
    EXPECT_EQ(sa, sb);
    EXPECT_NE(sa, sc);
    // Pinned: a change of algorithm would silently change every seeded run.
    RandomGenerator pinned(1);
    std::vector<int> draws;
    for (int i = 0; i < 6; ++i) draws.push_back(pinned.Range(0, 1000));
    EXPECT_EQ(draws, (std::vector<int>{394, 331, 147, 248, 166, 974}));
}

TEST(RandomTest, IntRangeExcludesMaxFloatRangeIncludesBoth) {
    RandomGenerator r(7);
    std::vector<int> counts(5);
    for (int i = 0; i < 5000; ++i) {
        int v = r.Range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        // Shifts the values -2..2 to the indices 0..4; the two asserts above end the test before a
        // value out of range could index outside the vector.
        ++counts[static_cast<size_t>(v + 2)];
    }
    // 5000 draws over five values average 1000 each, so 800 leaves room for chance.
    for (int c : counts) EXPECT_GT(c, 800);  // roughly uniform
    // An empty or inverted range gives back its first argument.
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(5, 1), 5);
    EXPECT_EQ(r.Range(INT32_MIN, INT32_MIN + 1), INT32_MIN);
    for (int i = 0; i < 1000; ++i) {
        float f = r.Range(0.25f, 0.75f);
        ASSERT_GE(f, 0.25f);
        ASSERT_LE(f, 0.75f);
    }
}

TEST(RandomTest, SharedSourceReseeds) {
    Random::InitState(99);
    int first = Random::Range(0, 1 << 30);
    Random::InitState(99);
    EXPECT_EQ(Random::Range(0, 1 << 30), first);
    float f = Random::Range(0.1, 0.5);
    EXPECT_GE(f, 0.1f);
    EXPECT_LE(f, 0.5f);
}
