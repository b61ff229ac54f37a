/*
 * Supplies the message bus and the camera to the container and checks that the shader list exists.
 * Loading is asynchronous and happens in Initialize, while registration happens in Install, so the
 * camera made in the first step is carried to the second in a handle. A missing asset or component
 * throws, which ends the start-up run.
 */
#include "core/bootstrap/core_installers.h"

#include <stdexcept>

#include "engine/audio/audio_listener.h"
#include "engine/bus/global_message_pipe.h"
#include "engine/camera/camera_brain.h"
#include "engine/di/container_builder.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/render/camera.h"
#include "engine/resources/resources.h"

namespace tidewind {
using engine::Log;

void MessageBusInstaller::Install(engine::ContainerBuilder& builder) {
    engine::RegisterMessageBus(builder);
}

engine::Task<> CameraInstaller::Initialize(const BootstrapArgs&) {
    auto load = engine::Resources::LoadTemplateAsync("Core/Camera");
    auto* prefab = co_await load;
    if (!prefab) throw std::runtime_error("Core/Camera template is missing");
    auto* camera = engine::Instantiate(prefab, nullptr);
    engine::Object::DontDestroyOnLoad(camera);
    _camera = camera;
}

void CameraInstaller::Install(engine::ContainerBuilder& builder) {
    // Frames pass between Initialize and this call, so the object may have been destroyed
    // meanwhile; the handle is asked again instead of trusting the earlier pointer.
    auto* camera = _camera.Get();
    if (!camera) throw std::runtime_error("the camera object is gone");
    auto* cam = camera->GetComponent<engine::Camera>();
    auto* listener = camera->GetComponent<engine::AudioListener>();
    auto* brain = camera->GetComponent<engine::CameraBrain>();
    // All three are checked before the first registration, so an incomplete template registers
    // none of them.
    if (!cam || !listener || !brain)
        throw std::runtime_error("Core/Camera lacks its camera, listener or brain");
    builder.RegisterComponent(cam).AsSelf();
    builder.RegisterComponent(listener).AsSelf();
    builder.RegisterComponent(brain).AsSelf();
}

engine::Task<> ShaderInstaller::Initialize(const BootstrapArgs&) {
    auto load = engine::Resources::LoadJsonAsync("Core/Shaders");
    auto collection = co_await load;
    if (!collection) throw std::runtime_error("Core/Shaders is missing");
    // The renderer compiles its programs when it starts; the list names what it must have.
    auto shaders = collection->find("shaders");
    // Only the presence and the type of the list are checked: an empty array passes, and nothing
    // of it is kept.
    if (shaders == collection->end() || !shaders->is_array())
        throw std::runtime_error("Core/Shaders has no shader list");
}

}  // namespace tidewind
