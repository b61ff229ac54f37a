#include "engine/render/engine_components.h"

#include "engine/audio/audio_listener.h"
#include "engine/camera/camera_brain.h"
#include "engine/object/component_registry.h"
#include "engine/render/camera.h"

namespace tidewind::engine {

void RegisterEngineComponents() {
    if (ComponentRegistry::Find("Camera")) return;
    ComponentRegistry::Register<Camera>("Camera")
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("depth", &Camera::depth)
        .Field("backgroundColor", &Camera::backgroundColor);
    ComponentRegistry::Register<AudioListener>("AudioListener");
    ComponentRegistry::Register<CameraBrain>("CameraBrain");
}

}  // namespace tidewind::engine
