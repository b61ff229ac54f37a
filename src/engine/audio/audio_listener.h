#pragma once
#include "engine/object/component.h"

namespace tidewind::engine {

// Where the scene's sounds are heard from.
class AudioListener : public Component {};

}  // namespace tidewind::engine
