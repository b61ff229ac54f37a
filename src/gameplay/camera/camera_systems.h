#pragma once
#include "gameplay/level/system_base.h"

namespace tidewind {

class CameraBoundsSystem : public SystemBase {};
class CameraTransitionSystem : public SystemBase {};
class LevelAnimationSystem : public SystemBase {};

}  // namespace tidewind
