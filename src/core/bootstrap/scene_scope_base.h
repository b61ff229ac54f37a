#pragma once
#include "core/bootstrap/scope_component.h"

namespace tidewind {

// The scope of a loaded scene; the level scene's scope derives from it.
class SceneScopeBase : public ScopeComponent {};

}  // namespace tidewind
