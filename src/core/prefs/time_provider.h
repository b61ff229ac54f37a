#pragma once
#include "core/prefs/pref_value.h"
#include "engine/datetime/date_time_offset.h"

namespace tidewind {

// The game clock: the system clock plus a persisted offset (moved only by the debug time control).
class TimeProvider {
public:
    static inline const PrefValue<engine::TimeSpan> Offset{
        "TimeProviderOffset", &TimeSpanSerializer::Instance(), engine::TimeSpan::Zero()};
    static engine::DateTimeOffset UtcNow() { return engine::DateTimeOffset::UtcNow() + Offset.Value(); }
    static engine::DateTimeOffset Now() { return engine::DateTimeOffset::Now() + Offset.Value(); }
};

}  // namespace tidewind
