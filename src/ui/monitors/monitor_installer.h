#pragma once
#include "core/bootstrap/installer_base.h"
#include "engine/object/object.h"

namespace tidewind {
namespace engine {
class GameObject;
}

// Creates the screen registry from "Monitors", keeps it across scene loads,
// registers it, and after the root build injects it and builds the screens' scope.
class MonitorInstaller : public InstallerBase {
public:
    engine::Task<> Initialize(const BootstrapArgs& args) override;
    void Install(engine::ContainerBuilder& builder) override;
    engine::Task<> PostBuild() override;
    const char* Name() const override { return "MonitorInstaller"; }

private:
    engine::Handle<engine::GameObject> _registry;
};

}  // namespace tidewind
