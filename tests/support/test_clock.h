#pragma once
#include "engine/datetime/date_time_offset.h"

namespace tidewind::test {

// The instant every test case starts at (the clock then runs at the real rate): a Wednesday
// morning inside the shipped live-op windows, the daily and weekly ones included. A case about
// another instant, or a window's edge, moves the clock itself.
engine::DateTimeOffset TestInstant();

// Restarts the clock at `at` for the rest of the case.
void StartClockAt(const engine::DateTimeOffset& at);

}  // namespace tidewind::test
