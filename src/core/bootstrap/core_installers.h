#pragma once
#include "core/bootstrap/installer_base.h"
#include "engine/object/object.h"

namespace tidewind {
namespace engine {
class GameObject;
}

// Registers the message bus and makes the built container its global provider.
class MessageBusInstaller : public InstallerBase {
public:
    void Install(engine::ContainerBuilder& builder) override;
    const char* Name() const override { return "MessageBusInstaller"; }
};

// Creates the camera from "Core/Camera", keeps it across scene loads and
// registers its camera, audio listener and rig brain.
class CameraInstaller : public InstallerBase {
public:
    engine::Task<> Initialize(const BootstrapArgs& args) override;
    void Install(engine::ContainerBuilder& builder) override;
    const char* Name() const override { return "CameraInstaller"; }

private:
    engine::Handle<engine::GameObject> _camera;
};

// Loads the shader variant list "Core/Shaders" and compiles every variant once.
class ShaderInstaller : public InstallerBase {
public:
    engine::Task<> Initialize(const BootstrapArgs& args) override;
    const char* Name() const override { return "ShaderInstaller"; }
};

}  // namespace tidewind
