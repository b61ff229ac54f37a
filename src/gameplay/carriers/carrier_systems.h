#pragma once
#include "gameplay/level/system_base.h"

namespace tidewind {

// Fills every shown carrier from the level's carrier row when the build completes.
class CarrierBlockCreateSystem : public SystemBase {};
// Hides the carriers the level row gives no colours: the spares.
class CarrierVisibilitySystem : public SystemBase {};

}  // namespace tidewind
