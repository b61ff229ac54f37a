#pragma once
#include <string_view>
#include <vector>

namespace tidewind {

class Monitors;
class MonitorBase;

// A screen by its registered type name, for screens whose classes live in features that may
// not be built in: none when no such screen exists.
MonitorBase* FindMonitorByName(const Monitors& monitors, std::string_view typeName);
bool IsMonitorActiveByName(const Monitors& monitors, std::string_view typeName);
// What a player sees of the layer: the registry's active screens, then the screens that switch
// their own object (the input blocker, the stand-in video) while they are on.
std::vector<MonitorBase*> ShownMonitors(const Monitors& monitors);

}  // namespace tidewind
