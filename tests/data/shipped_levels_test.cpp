// The shipped levels must be playable: colours come in whole carriers and a plain play-through
// (taps and conveyor hand-overs, special rules aside) can clear the board.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/log/log.h"
#include "sheet_test_support.h"

using namespace tidewind;
using namespace tidewind::test;

namespace {

// A carrier is full at this many groups, and complete when all of them share one colour.
constexpr size_t kGroupsPerCarrier = 4;

// One state of the search. Carriers are told apart by index, and the conveyor refers to them by
// that index, so their order must not change during a search.
struct Board {
    std::vector<std::vector<ColorType>> carriers;     // bottom first
    std::vector<std::pair<ColorType, int>> conveyor;  // colour and the carrier it left
    // Gives std::set an order by flattening the board to integers. A colour becomes Base * 3 +
    // Shade, which stays unique while Shade is below 3, and a conveyor entry becomes colour * 64 +
    // carrier, which needs fewer than 65 carriers. For example, Base 1, Shade 2 from carrier 3
    // gives 5 * 64 + 3 = 323. Sorting the belt makes boards that differ only in conveyor order
    // count as one.
    bool operator<(const Board& o) const {
        auto key = [](const Board& b) {
            std::vector<std::vector<int>> k;
            for (auto& c : b.carriers) {
                std::vector<int> v;
                for (auto& t : c) v.push_back(int(t.Base) * 3 + int(t.Shade));
                k.push_back(v);
            }
            std::vector<int> belt;
            for (auto& [c, from] : b.conveyor) belt.push_back((int(c.Base) * 3 + int(c.Shade)) * 64 + from);
            std::sort(belt.begin(), belt.end());
            k.push_back(belt);
            return k;
        };
        return key(*this) < key(o);
    }
};

bool Complete(const std::vector<ColorType>& c) {
    // The size test comes first, so an empty carrier is not complete and c[0] is read only when it
    // exists.
    if (c.size() != kGroupsPerCarrier) return false;
    for (auto& t : c)
        if (t != c[0]) return false;
    return true;
}

// Hands conveyor groups to carriers whose top colour matches; single-coloured, fuller carriers first.
void Settle(Board& b) {
    // Every move shortens the conveyor, so the loop ends. It rescans from the start after each
    // one, because the erase shifts the indexes and the receiving carrier now has a different
    // fill.
    for (bool moved = true; moved;) {
        moved = false;
        for (size_t g = 0; g < b.conveyor.size(); ++g) {
            int best = -1;
            for (size_t i = 0; i < b.carriers.size(); ++i) {
                auto& c = b.carriers[i];
                // A group may not return to the carrier it left, or a tap would undo itself at
                // once. Empty carriers take nothing, as they have no top colour to match.
                if (int(i) == b.conveyor[g].second || c.empty() || c.size() >= kGroupsPerCarrier ||
                    c.back() != b.conveyor[g].first)
                    continue;
                auto single = [](auto& s) {
                    return std::all_of(s.begin(), s.end(), [&](auto& t) { return t == s[0]; });
                };
                // Pairs compare single colour first and size second, so a one-colour carrier with
                // 1 group beats a mixed one with 3. On a tie the lower index stays.
                if (best < 0 || std::pair(single(c), c.size()) >
                                    std::pair(single(b.carriers[best]), b.carriers[best].size()))
                    best = int(i);
            }
            if (best >= 0) {
                b.carriers[best].push_back(b.conveyor[g].first);
                b.conveyor.erase(b.conveyor.begin() + long(g));
                moved = true;
                break;
            }
        }
    }
}

// Depth-first search over taps. The board passed in must have fewer than slots groups on its
// conveyor, or the unsigned room below would wrap around. Results in seen hold for one slot count
// only.
bool Solve(const Board& b, size_t slots, std::set<Board>& seen) {
    if (b.conveyor.empty() &&
        std::all_of(b.carriers.begin(), b.carriers.end(), [](auto& c) { return c.empty() || Complete(c); }))
        return true;
    // A board met before has either failed already or is still being explored further up, so
    // trying it again adds nothing and could loop forever.
    if (!seen.insert(b).second) return false;
    for (size_t i = 0; i < b.carriers.size(); ++i) {
        const auto& c = b.carriers[i];
        if (c.empty() || Complete(c)) continue;
        Board next = b;
        auto& src = next.carriers[i];
        size_t room = slots - next.conveyor.size();
        ColorType top = src.back();
        // A tap lifts the top run of one colour, but only as many groups as the conveyor has room
        // for. The rest stay behind.
        for (size_t n = 0; n < room && !src.empty() && src.back() == top; ++n) {
            src.pop_back();
            next.conveyor.push_back({top, int(i)});
        }
        if (next.conveyor.size() == b.conveyor.size()) continue;
        Settle(next);
        // Tested after settling, so a conveyor that fills for a moment survives if a carrier takes
        // a group from it.
        if (next.conveyor.size() >= slots) continue;  // a full conveyor loses
        if (Solve(next, slots, seen)) return true;
    }
    return false;
}

}  // namespace

TEST(ShippedLevelsTest, TheSolverRejectsABoardThatJams) {
    ColorType r(BaseColor::Red), b(BaseColor::Blue);
    // With 2 slots, either tap puts two groups on the belt that match no other top, which fills
    // it. With 3 slots, tapping the first carrier leaves it with two reds and one slot free,
    // through which the second carrier's reds cross one at a time. That exposes its blues, which
    // take the two waiting on the belt.
    Board jam{{{r, r, b, b}, {b, b, r, r}}, {}};
    std::set<Board> seen;
    EXPECT_FALSE(Solve(jam, 2, seen));
    // Without this the starting board would count as already tried and the second search would
    // fail at once.
    seen.clear();
    EXPECT_TRUE(Solve(jam, 3, seen));
}

TEST(ShippedLevelsTest, EveryLevelCanBeCleared) {
    FreshPrefs prefs;
    auto container = Bake(ShippedResources());
    ASSERT_TRUE(container);
    ASSERT_GE(container->Levels->Count(), 40);
    for (const auto& level : *container->Levels) {
        const CarrierSheetRow& row = *level.Carriers;
        // The map orders colours by their hash, so colours with equal hashes would share one
        // count.
        std::map<ColorType, int, bool (*)(const ColorType&, const ColorType&)> counts(
            [](const ColorType& a, const ColorType& b) { return a.Hash() < b.Hash(); });
        Board board;
        for (CarrierType type : row.CarrierTypes) {
            std::vector<CarrierColorArgs> entries;
            ASSERT_TRUE(row.TryGetCarrier(type, entries));
            ASSERT_LE(entries.size(), kGroupsPerCarrier) << "level " << level.Id;
            std::vector<ColorType> stack;
            for (const auto& e : entries) {
                ++counts[e.Color];
                stack.push_back(e.Color);
            }
            board.carriers.push_back(stack);
        }
        for (const auto& [color, n] : counts)
            EXPECT_EQ(n % kGroupsPerCarrier, 0u) << "level " << level.Id << " colour " << color.ToString();
        for (const auto& stack : board.carriers)
            EXPECT_FALSE(Complete(stack)) << "level " << level.Id << " starts with a complete carrier";
        std::set<Board> seen;
        EXPECT_TRUE(Solve(board, size_t(level.SlotCount), seen)) << "level " << level.Id;
        EXPECT_GE(level.Spline->Data.ActiveCells.size(), row.CarrierTypes.size()) << "level " << level.Id;
    }
}

TEST(ShippedLevelsTest, EverySpecialFeatureIsShipped) {
    FreshPrefs prefs;
    auto container = Bake(ShippedResources());
    ASSERT_TRUE(container);
    std::set<FeatureType> shipped;
    // The features are gathered over all levels, so each one needs to appear in just one of them.
    for (const auto& level : *container->Levels)
        for (FeatureType f : level.Carriers->FeatureTypes) shipped.insert(f);
    for (FeatureType f : {FeatureType::HiddenCube, FeatureType::HiddenTruck, FeatureType::Ice,
                          FeatureType::Rock, FeatureType::Tag, FeatureType::Tunnel, FeatureType::Lock,
                          FeatureType::Key, FeatureType::Carpet, FeatureType::Connected})
        EXPECT_TRUE(shipped.count(f)) << EnumName(f);
    for (const auto& spline : *container->Splines) {
        engine::LogCapture log;
        spline.CheckCapacityCarriers();
        EXPECT_TRUE(log.Entries().empty()) << spline.Id;
    }
}
