#pragma once
#include "gameplay/level/system_base.h"

namespace tidewind {

class ConveyorBlockGroupSystem : public SystemBase {};
class ConveyorSlotActivateSystem : public FixedStepSystemBase {};
class ConveyorSlotCollisionSystem : public FixedStepSystemBase {};
class ConveyorSlotCreateSystem : public SystemBase {};
class ConveyorSlotLinkSystem : public FixedStepSystemBase {};
class ConveyorSlotMergeSystem : public SystemBase {};
class ConveyorSpeedSystem : public SystemBase {};

}  // namespace tidewind
