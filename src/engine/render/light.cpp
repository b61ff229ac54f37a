/*
 * Keeps each Light in a shared list from construction to destruction, using the index the light
 * stores for itself.
 */
#include "engine/render/light.h"

#include "engine/render/instance_list.h"

namespace tidewind::engine {
using Instances = detail::InstanceList<Light>;

Light::Light() {
    Instances::Add(this, _registryIndex);
}

// _registryIndex is left out of the copied fields, as the new light takes its own place in the
// list.
Light::Light(const Light& other)
    : Component(other),
      type(other.type),
      color(other.color),
      intensity(other.intensity),
      shadows(other.shadows) {
    Instances::Add(this, _registryIndex);
}

Light::~Light() {
    Instances::Remove(_registryIndex, &Light::_registryIndex);
}

const std::vector<Light*>& Light::All() {
    return Instances::All();
}

}  // namespace tidewind::engine
