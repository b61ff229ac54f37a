#pragma once
#include "engine/object/component.h"

namespace tidewind::engine {

// The camera rig's driver on the camera object: it moves the camera to the
// live virtual camera with the highest priority.
class CameraBrain : public Component {};

}  // namespace tidewind::engine
