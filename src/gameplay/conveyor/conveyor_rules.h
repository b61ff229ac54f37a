#pragma once
// The conveyor's numbers: block grid, slot counts and speed rules.
#include "data/remote/remote_configs.h"
#include "gameplay/carriers/carrier_grid.h"

namespace tidewind {

using PhysicsType = BlockPhysicsConfig::PhysicsType;

// The level's block-grid numbers that carriers, transfers and counters share.
struct CarrierBlockNumbers {
    BlockSize Size;
    int MaxBlockCount = 0;
    int GroupBlockCount = 0;
    int SlotElementCount = 0;
    int GroupSlotCount = 0;
    int SlotCount = 0;
};

// A slot element count below 1 is logged and gives no slots rather than a division by zero.
CarrierBlockNumbers ComputeBlockNumbers(BlockSize size, int slotCount, int singleColorMultiplier,
                                        int slotElementCount);

// k brought to the nearest multiple of g; exactly half goes up. g below 1 leaves k.
int NormalizeSlotCount(int k, int g);

// The midpoint between the base speed and the speed scaled by how many slots the track
// has room for over the slots it has, times the remote multiplier. No slots: the base speed.
float ConveyorBaseSpeed(float baseSpeed, int lengthSlots, int groupSlotCount, int slotCount,
                        float multiplier);

struct SpeedRuleInputs {
    bool InReviveState = false;
    int OccupiedSlots = 0;
    int TotalSlots = 0;
    bool SlowerWhenConveyorEmpty = true;
    bool HoldToSpeed = false;
    bool HoldInputActive = false;
    float HoldSpeedMultiplier = 1;
    bool IsLastCarrier = false;
    int LevelIndex = 0;
    bool FasterWhenConveyorFull = false;
    PhysicsType Physics = PhysicsType::FreeAdaptive;
    float OccupiedRatio = 0;  // GetOccupiedSlotRatio01 without extras
};

// The first rule that applies gives the multiplier.
float ConveyorSpeedMultiplier(const SpeedRuleInputs& in);

}  // namespace tidewind
