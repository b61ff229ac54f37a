#pragma once
// The numbers of the main move, kept apart from the systems so the tables can be checked alone.
#include <vector>

#include "gameplay/conveyor/conveyor_rules.h"

namespace tidewind {

// What trimming a run needs to know of the conveyor and the board.
struct TrimInputs {
    PhysicsType Physics = PhysicsType::FreeAdaptive;
    bool LoanSystem = false;
    int BlockCount = 0;        // n, the run
    int SlotElementCount = 0;  // E
    int GroupSlotCount = 0;    // G
    int NormalSlotCount = 0;   // T, slots without the loan extras
    int OccupiedSlots = 0;     // slots holding a block, extras included
    int FreeSlots = 0;         // slots with space, extras included
    int ConveyorBlocks = 0;    // B, blocks on every slot
    int LoanRoom = -1;         // largest room of another carrier topped with the run's colour; -1 none
};

// How many of the run's deepest blocks stay behind; always within 0..n.
int TrimRemoveCount(const TrimInputs& in);

// The wait before the i-th block of a transfer jumps to its slot: d / UnscaledSpeed / E * i * m.
// A stopped conveyor or an empty slot size hands every block over at once.
float TransferBlockDelay(int index, float slotDistance, float unscaledSpeed, int slotElementCount,
                         float durationMultiplier);

// The wait before the c-th examined block of an intake jumps into the carrier.
float IntakeBlockDelay(int examined, float slotDistance, float speed);

// The carrier downstream of `index`: the one with the smallest percent at least `reach`,
// else the one with the smallest percent at least 0.01 away from its own; -1 when alone.
int FindDownstreamTarget(const std::vector<double>& percents, int index, double reach);

}  // namespace tidewind
