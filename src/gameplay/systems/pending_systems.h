#pragma once
// Systems whose behaviour arrives with their own features; they hold their
// slots in the level's system order until then.
#include "gameplay/level/system_base.h"

namespace tidewind {

#define TIDEWIND_PENDING_SYSTEM(Name) \
    class Name : public SystemBase {};
#define TIDEWIND_PENDING_FIXED_SYSTEM(Name) \
    class Name : public FixedStepSystemBase {};


#undef TIDEWIND_PENDING_SYSTEM
#undef TIDEWIND_PENDING_FIXED_SYSTEM

}  // namespace tidewind
