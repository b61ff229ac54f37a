/*
 * Picks a camera in one pass over those the engine finds; null when none is active and enabled.
 */
#include "core/util/camera_h.h"

#include "engine/object/game_object.h"
#include "engine/render/camera.h"

namespace tidewind::Util {

engine::Camera* CameraH::GetActiveCamera() {
    engine::Camera* best = nullptr;
    // Depths 1, 3, 3 give the second 3, since >= replaces on a tie.
    for (auto* camera : engine::FindObjectsOfType<engine::Camera>())
        if (camera->isActiveAndEnabled() && (!best || camera->depth >= best->depth)) best = camera;
    return best;
}

}  // namespace tidewind::Util
