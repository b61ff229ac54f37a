#pragma once
#include <string_view>

namespace tidewind {

// Makes views and containers known to templates and clones (the canvas types too). Roles are
// written by member name in templates and resolved through the role catalogue; a name the kind
// lacks logs an error ("Template ...: unknown ...Role name ...") and its entry is left out.
void RegisterStatefulComponentTypes();

class StatefulComponent;

// A state that sets states back on its own view, directly or through other views, would loop
// and leave the view's history naming the wrong state. Run on every view a template loads:
// each change that closes such a loop is left out with one error line. Returns how many.
int RejectStateLoops(StatefulComponent& view, std::string_view templatePath);

}  // namespace tidewind
