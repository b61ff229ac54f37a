#pragma once
// The pure steps of the level build: the block-grid choice and the path subdivision.
#include <vector>

#include "engine/math/math.h"
#include "gameplay/conveyor/conveyor_rules.h"

namespace tidewind {

// The candidate (X, Y, 4a) nearest to the budget b * L / N; equal distances go to the later
// candidate. Slot mode (`None`) takes the candidates of `FreeAdaptive`. (0, 0, 0) when the type
// has no candidates or N is below 1.
BlockSize ChooseBlockGrid(PhysicsType type, int singleColorMultiplier, float splineLengthBlockMultiplier,
                          float splineLength, int slotCount);

// One pass: a midpoint after every point, and after the last one on a closed path.
std::vector<engine::Vector3> SubdividePath(const std::vector<engine::Vector3>& points, bool closed);

}  // namespace tidewind
