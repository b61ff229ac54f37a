#pragma once
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/di/container_builder.h"
#include "gameplay/level/system_base.h"

namespace tidewind {

// One entry of the level's system list: how to create the system and register
// it in the scene scope under its own type.
struct LevelSystemEntry {
    std::string_view Name;
    std::function<std::shared_ptr<SystemBase>()> Create;
    std::function<void(engine::ContainerBuilder&, const std::shared_ptr<SystemBase>&)> Register;
};

// The level's systems in their fixed order: creation, wake, update and
// subscription order.
const std::vector<LevelSystemEntry>& LevelSystems();

}  // namespace tidewind
