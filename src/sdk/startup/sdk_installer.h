#pragma once
#include "core/bootstrap/installer_base.h"

namespace tidewind {

// Registers the providers behind the game's provider interfaces.
class SdkInstaller : public InstallerBase {
public:
    void Install(engine::ContainerBuilder& builder) override;
    const char* Name() const override { return "SdkInstaller"; }
};

}  // namespace tidewind
