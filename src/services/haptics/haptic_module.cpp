/*
 * Takes the haptic provider from the container once, at construction, if one is registered.
 */
#include "services/haptics/haptic_module.h"

#include "engine/di/object_resolver.h"

namespace tidewind {

HapticModule::HapticModule(engine::IObjectResolver& resolver)
    : _provider(resolver.TryResolve<IHapticProvider>()) {}

}  // namespace tidewind
