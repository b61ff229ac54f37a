#pragma once
// Systems whose behaviour arrives with their own features; they hold their
// slots in the level's system order until then.
#include "gameplay/level/system_base.h"

namespace tidewind {

#define TIDEWIND_PENDING_SYSTEM(Name) \
    class Name : public SystemBase {};
#define TIDEWIND_PENDING_FIXED_SYSTEM(Name) \
    class Name : public FixedStepSystemBase {};

TIDEWIND_PENDING_SYSTEM(BlockCarrierMeshSystem)
TIDEWIND_PENDING_SYSTEM(BlockDarkSystem)
TIDEWIND_PENDING_SYSTEM(BlockGroupShapeSystem)
TIDEWIND_PENDING_SYSTEM(BlockOutlineSystem)
TIDEWIND_PENDING_FIXED_SYSTEM(BlockPhysicsSystem)
TIDEWIND_PENDING_SYSTEM(BlockSlotMeshSystem)
TIDEWIND_PENDING_FIXED_SYSTEM(BlockTriggerSystem)
TIDEWIND_PENDING_SYSTEM(HiddenBlockSystem)
TIDEWIND_PENDING_SYSTEM(KeyBlockGroupSystem)
TIDEWIND_PENDING_SYSTEM(CapacityBoosterSystem)
TIDEWIND_PENDING_SYSTEM(ShuffleBoosterSystem)
TIDEWIND_PENDING_SYSTEM(UndoBoosterSystem)
TIDEWIND_PENDING_SYSTEM(CarpetCarrierGroupSystem)
TIDEWIND_PENDING_SYSTEM(CarrierOutlineSystem)
TIDEWIND_PENDING_SYSTEM(ConnectedCarrierGroupSystem)
TIDEWIND_PENDING_SYSTEM(HiddenCarrierSystem)
TIDEWIND_PENDING_SYSTEM(IceCarrierSystem)
TIDEWIND_PENDING_SYSTEM(LockCarrierGroupSystem)
TIDEWIND_PENDING_SYSTEM(RockCarrierSystem)
TIDEWIND_PENDING_SYSTEM(TagCarrierSystem)
TIDEWIND_PENDING_SYSTEM(TunnelCarrierSystem)
TIDEWIND_PENDING_SYSTEM(ConveyorArrowSystem)
TIDEWIND_PENDING_SYSTEM(ConveyorColliderSystem)
TIDEWIND_PENDING_SYSTEM(ConveyorEndMeshSystem)
TIDEWIND_PENDING_SYSTEM(ConveyorRedSystem)
TIDEWIND_PENDING_SYSTEM(TutorialSystem)
TIDEWIND_PENDING_SYSTEM(BoosterSystem)

#undef TIDEWIND_PENDING_SYSTEM
#undef TIDEWIND_PENDING_FIXED_SYSTEM

}  // namespace tidewind
