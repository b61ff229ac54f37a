/*
 * Pure arithmetic behind the conveyor: block and slot counts for a level, and the base speed and
 * multiplier that set its pace. Nothing is stored between calls.
 */
#include "gameplay/conveyor/conveyor_rules.h"

#include <algorithm>

#include "engine/log/log.h"

namespace tidewind {

using engine::Log;

CarrierBlockNumbers ComputeBlockNumbers(BlockSize size, int slotCount, int singleColorMultiplier,
                                        int slotElementCount) {
    CarrierBlockNumbers n;
    n.GroupBlockCount = singleColorMultiplier * size.Y * size.X;
    n.Size = size;
    n.MaxBlockCount = size.X * size.Y * size.Z;
    n.SlotElementCount = slotElementCount;
    if (slotElementCount < 1) {
        Log::Error("[Conveyor] SlotElementCount {0} is below 1; the conveyor gets no slots",
                   slotElementCount);
        n.GroupSlotCount = 0;
    } else {
        // Whole division drops the remainder: 24 blocks at 9 a slot give 2 slots.
        n.GroupSlotCount = n.GroupBlockCount / slotElementCount;
    }
    n.SlotCount = slotCount;
    return n;
}

int NormalizeSlotCount(int k, int g) {
    if (g < 1) return k;
    int r = k % g;
    // With g = 4, k = 9 leaves r = 1 and gives 8, while k = 10 leaves r = 2 and gives 12.
    return r < g - r ? k - r : k - r + g;
}

float ConveyorBaseSpeed(float s, int k, int g, int n, float multiplier) {
    if (g < 1 || n < 1) return multiplier * s;
    float ratio = static_cast<float>(k) / static_cast<float>(g) / static_cast<float>(n);
    // s = 2, k = 12, g = 3 and n = 2 make the ratio 2, so the result is 2 + (4 - 2) * 0.5 = 3
    // before the multiplier.
    return multiplier * (s + (s * ratio - s) * 0.5f);
}

float ConveyorSpeedMultiplier(const SpeedRuleInputs& in) {
    if (in.InReviveState) return 0.2f;
    if (in.OccupiedSlots == 0 && in.SlowerWhenConveyorEmpty) return 0.2f;
    if (in.HoldToSpeed) return in.HoldInputActive ? in.HoldSpeedMultiplier : 1.0f;
    if (in.IsLastCarrier || (in.OccupiedSlots > 0 && in.LevelIndex < 2)) return 1.8f;
    if (in.FasterWhenConveyorFull && in.TotalSlots > 0 && in.OccupiedSlots == in.TotalSlots) return 1.8f;
    float r = in.OccupiedRatio;
    if (in.Physics == PhysicsType::SandLoop || in.Physics == PhysicsType::SandLoopLite) {
        float t = std::clamp((r - 0.25f) / 0.75f, 0.0f, 1.0f);
        // Blends from 1 + r to 1 + 4r as r goes from 0.25 to 1: r = 0.25 gives 1.25, r = 1 gives
        // 5.
        return 1 + r * (1 - t) + 4 * r * t;
    }
    if (in.Physics == PhysicsType::NoTraffic) return 1 + 0.5f * r;
    return 1.0f;
}

}  // namespace tidewind
