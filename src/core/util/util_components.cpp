#include "core/util/util_components.h"

#include "core/util/release_build_visibility.h"
#include "engine/object/component_registry.h"

namespace tidewind {

void RegisterUtilComponents() {
    engine::ComponentRegistry::Register<ReleaseBuildVisibility>("ReleaseBuildVisibility")
        .Field("State", &ReleaseBuildVisibility::State);
}

}  // namespace tidewind
