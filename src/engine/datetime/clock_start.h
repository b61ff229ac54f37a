#pragma once
#include <optional>

#include "engine/datetime/date_time_offset.h"

namespace tidewind::engine {

// Starts the clock that DateTimeOffset::UtcNow and Now read at an instant of the caller's; from
// there it runs at the steady clock's rate. Without an instant it is the system clock again.
// Tests start every case at an instant of their own, so nothing they check depends on the hour
// they run at.
void StartClockAt(std::optional<DateTimeOffset> instant);

}  // namespace tidewind::engine
