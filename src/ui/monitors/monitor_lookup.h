#pragma once
#include <string_view>

namespace tidewind {

class Monitors;
class MonitorBase;

// A screen by its registered type name, for screens whose classes live in features that may
// not be built in: none when no such screen exists.
MonitorBase* FindMonitorByName(const Monitors& monitors, std::string_view typeName);
bool IsMonitorActiveByName(const Monitors& monitors, std::string_view typeName);

}  // namespace tidewind
