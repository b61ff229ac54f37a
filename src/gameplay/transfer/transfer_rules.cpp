/*
 * Works out how many blocks of a run stay behind, how long each block waits before its jump, and
 * which carrier lies downstream of another. The functions keep no state; the transfer systems fill
 * the inputs from the live conveyor and act on the returned numbers. Zero speeds and sizes are
 * caught before they are divided by.
 */
#include "gameplay/transfer/transfer_rules.h"

#include <algorithm>
#include <cmath>

namespace tidewind {

namespace {
// Only whole colour groups that fit into `free` slots stay.
int RemoveBeyondGroups(int n, int e, int g, int free) {
    // a grid smaller than one slot still trims by whole slots
    int groups = g > 0 ? g * (free / g) : free;
    // With n 12, e 3, g 2 and free 3, only two slots count as usable, so 3 * (4 - 2) = 6 blocks
    // stay.
    return e * (n / e - groups);
}
}  // namespace

int TrimRemoveCount(const TrimInputs& in) {
    int n = in.BlockCount, e = in.SlotElementCount, g = in.GroupSlotCount;
    if (n <= 0) return 0;
    if (e <= 0) return n;  // no slot can hold a block
    int remove = 0;
    if (in.Physics == PhysicsType::None) {
        if (in.OccupiedSlots >= in.NormalSlotCount) return n;
        if (n / e <= in.FreeSlots) return 0;
        remove = RemoveBeyondGroups(n, e, g, in.FreeSlots);
    } else {
        int capacity = e * in.NormalSlotCount;
        int b = in.ConveyorBlocks;
        if (in.LoanSystem) {
            if (b >= capacity) return n;
            if (b + n <= capacity) return 0;
            if (in.LoanRoom < 0) return 0;
            remove = std::max(0, n - in.LoanRoom);
        } else {
            if (b + n <= capacity) return 0;
            // When b already exceeds capacity the free count is negative and the result may pass
            // n; the clamp below brings it back to n.
            remove = RemoveBeyondGroups(n, e, g, (capacity - b) / e);
        }
    }
    return std::clamp(remove, 0, n);
}

float TransferBlockDelay(int index, float slotDistance, float unscaledSpeed, int slotElementCount,
                         float durationMultiplier) {
    if (unscaledSpeed <= 0 || slotElementCount <= 0) return 0;
    float step = slotDistance / unscaledSpeed / static_cast<float>(slotElementCount);
    return step * static_cast<float>(index) * durationMultiplier;
}

float IntakeBlockDelay(int examined, float slotDistance, float speed) {
    if (speed <= 0) return 0;
    return slotDistance / speed * static_cast<float>(examined) * 0.5f;
}

int FindDownstreamTarget(const std::vector<double>& percents, int index, double reach) {
    int target = -1;
    for (int i = 0; i < static_cast<int>(percents.size()); ++i)
        if (i != index && percents[i] >= reach && (target < 0 || percents[i] < percents[target])) target = i;
    if (target >= 0) return target;
    // No carrier lies beyond reach, so the search wraps: percents 0.1, 0.5, 0.9 with index 2 give
    // 0.
    for (int i = 0; i < static_cast<int>(percents.size()); ++i)
        if (i != index && std::fabs(percents[i] - percents[index]) >= 0.01 &&
            (target < 0 || percents[i] < percents[target]))
            target = i;
    return target;
}

}  // namespace tidewind
