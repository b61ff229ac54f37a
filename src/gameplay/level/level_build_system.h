#pragma once
#include "gameplay/level/system_base.h"

namespace tidewind {

class LevelBuildSystem : public SystemBase {};
class LevelEnvironmentSystem : public SystemBase {};

}  // namespace tidewind
