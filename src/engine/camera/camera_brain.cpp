#include "engine/camera/camera_brain.h"

#include "engine/camera/virtual_camera.h"
#include "engine/object/game_object.h"
#include "engine/object/transform.h"
#include "engine/render/camera.h"

namespace tidewind::engine {

VirtualCamera* CameraBrain::ActiveVirtualCamera() const {
    return _active.Get();
}

void CameraBrain::ManualUpdate() {
    auto* live = VirtualCamera::Highest();
    _active = live;
    if (!live) return;
    auto* camera = GetComponent<Camera>();
    if (camera) camera->fieldOfView = live->FieldOfView;
    live->UpdateState(camera ? camera->aspect() : 1.0f);
    auto* from = live->transform();
    transform()->SetPositionAndRotation(from->position(), from->rotation());
}

}  // namespace tidewind::engine
