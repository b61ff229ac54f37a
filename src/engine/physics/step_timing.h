#pragma once
#include "engine/physics/physics.h"

namespace tidewind::engine::Physics {
// Whether the steps take their times (GetStepTimes): off unless a benchmark turns it on, as
// reading the thread clock costs a still frame dearly.
void SetStepTiming(bool on);
}  // namespace tidewind::engine::Physics
