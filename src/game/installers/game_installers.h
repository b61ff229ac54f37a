#pragma once
#include "core/bootstrap/installer_base.h"

namespace tidewind {

// Registers the game machine, then every game state as itself and as its interfaces.
class GameMachineInstaller : public InstallerBase {
public:
    void Install(engine::ContainerBuilder& builder) override;
    const char* Name() const override { return "GameMachineInstaller"; }
};

// Registers every service module, in the fixed module order.
class ModuleInstaller : public InstallerBase {
public:
    void Install(engine::ContainerBuilder& builder) override;
    const char* Name() const override { return "ModuleInstaller"; }
};

}  // namespace tidewind
