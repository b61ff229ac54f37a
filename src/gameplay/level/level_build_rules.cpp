/*
 * Computes two things for the level build from arguments alone, without touching the scene.
 * ChooseBlockGrid picks the carrier's block grid from the share of path length each slot gets, and
 * SubdividePath adds midpoints to a path.
 */
#include "gameplay/level/level_build_rules.h"

#include <cmath>
#include <limits>
#include <span>

namespace tidewind {

namespace {
using Pair = std::pair<int, int>;
// Each table runs from the smallest grid to the largest, so a tie, which goes to the later entry,
// settles on the larger grid.
constexpr Pair kFree[] = {{3, 3}, {4, 3}, {4, 4}};
constexpr Pair kAdaptive[] = {{3, 3}, {4, 3}, {4, 4}, {5, 4}, {5, 5}, {6, 5}, {6, 6}, {7, 6}, {7, 7}};
constexpr Pair kSandLoop[] = {{5, 5}, {6, 5}, {6, 6}, {7, 6}, {7, 7}, {8, 7}, {8, 8}, {9, 8}, {9, 9}};
constexpr Pair kSandLoopLite[] = {{4, 4}, {5, 4}, {5, 5}, {6, 5}, {6, 6}, {7, 6},
                                  {7, 7}, {8, 7}, {8, 8}, {9, 8}, {9, 9}};

std::span<const Pair> CandidatesOf(PhysicsType type) {
    switch (type) {
        case PhysicsType::Free:
        case PhysicsType::FreePlus:
            return kFree;
        // Slot mode sizes its carriers as the default physics mode does: the same share of the
        // track per colour group, so a level keeps its shape whichever way the blocks ride.
        case PhysicsType::None:
        case PhysicsType::FreeAdaptive:
        case PhysicsType::FlatCubes:
        case PhysicsType::NoTraffic:
            return kAdaptive;
        case PhysicsType::SandLoop:
            return kSandLoop;
        case PhysicsType::SandLoopLite:
            return kSandLoopLite;
        default:
            // With no candidates the search loop does not run, and the caller gets the default
            // BlockSize.
            return {};
    }
}
}  // namespace

BlockSize ChooseBlockGrid(PhysicsType type, int a, float b, float length, int n) {
    if (n < 1) return {};
    float budget = b * (length / static_cast<float>(n));
    float best = std::numeric_limits<float>::max();
    BlockSize chosen;
    for (auto [x, y] : CandidatesOf(type)) {
        // With a = 1, b = 1, length 70 and 5 slots the budget is 14. Among the kFree grids, 4x3
        // and 4x4 both miss it by 2, so `<=` lets the later one win and the result is (4, 4, 4).
        float d = std::fabs(static_cast<float>(a * x * y) - budget);
        if (d <= best) {
            best = d;
            chosen = {x, y, 4 * a};
        }
    }
    return chosen;
}

std::vector<engine::Vector3> SubdividePath(const std::vector<engine::Vector3>& points, bool closed) {
    std::vector<engine::Vector3> out;
    size_t n = points.size();
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out.push_back(points[i]);
        // Three points become five on an open path and six on a closed one. The n > 1 test keeps a
        // lone closed point from being doubled onto itself.
        if (i + 1 < n)
            out.push_back((points[i] + points[i + 1]) * 0.5f);
        else if (closed && n > 1)
            out.push_back((points[i] + points[0]) * 0.5f);
    }
    return out;
}

}  // namespace tidewind
