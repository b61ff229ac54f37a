#pragma once

namespace tidewind::engine {
class Camera;
}

namespace tidewind::Util {

struct CameraH {
    // The running camera with the greatest depth; on equal depth the later one.
    static engine::Camera* GetActiveCamera();
};

}  // namespace tidewind::Util
