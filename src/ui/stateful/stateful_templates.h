#pragma once

namespace tidewind {

// Makes views and containers known to templates and clones (the canvas types too). Roles are
// written by member name in templates and resolved through the role catalogue; a name the kind
// lacks logs an error ("Template ...: unknown ...Role name ...") and its entry is left out.
void RegisterStatefulComponentTypes();

}  // namespace tidewind
