/*
 * Finds screens by the name under which their type is registered, so callers need no class
 * definition. One lookup searches the screens the scope created, shown or not, and the other the
 * registry's active list.
 */
#include "ui/monitors/monitor_lookup.h"

#include <algorithm>
#include <typeindex>

#include "engine/object/component_registry.h"
#include "ui/monitors/monitors.h"

namespace tidewind {
namespace {
// typeid on the reference gives the object's real class, not MonitorBase. A type without a
// registry entry matches no name.
bool IsNamed(const MonitorBase& monitor, std::string_view typeName) {
    const auto* type = engine::ComponentRegistry::Find(std::type_index(typeid(monitor)));
    return type && type->name == typeName;
}
}  // namespace

MonitorBase* FindMonitorByName(const Monitors& monitors, std::string_view typeName) {
    auto* scope = monitors.GetComponent<MonitorScope>();
    if (!scope) return nullptr;
    for (auto* m : scope->Created())
        if (m && IsNamed(*m, typeName)) return m;
    return nullptr;
}

bool IsMonitorActiveByName(const Monitors& monitors, std::string_view typeName) {
    for (auto* m : monitors.ActiveMonitors())
        if (m && IsNamed(*m, typeName)) return true;
    return false;
}

std::vector<MonitorBase*> ShownMonitors(const Monitors& monitors) {
    // Works on a copy, so the registry's list stays as it is. With A active and A, B and C
    // created, of which B is switched on, the result is A, B.
    std::vector<MonitorBase*> shown = monitors.ActiveMonitors();
    if (auto* scope = monitors.GetComponent<MonitorScope>())
        for (auto* m : scope->Created())
            if (m && m->gameObject()->activeInHierarchy() &&
                std::find(shown.begin(), shown.end(), m) == shown.end())
                shown.push_back(m);
    return shown;
}

}  // namespace tidewind
