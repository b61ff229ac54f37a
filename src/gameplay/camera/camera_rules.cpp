#include "gameplay/camera/camera_rules.h"

#include <algorithm>

namespace tidewind {

CameraTargets ComputeCameraTargets(std::span<const engine::Vector3> points, CameraOffsets o) {
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    if (!points.empty()) {
        minX = maxX = points[0].x;
        minZ = maxZ = points[0].z;
    }
    for (auto& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    float cx = (minX + maxX) / 2, cz = (minZ + maxZ) / 2;
    return {{cx, 0, maxZ + o.Top}, {cx, 0, minZ - o.Bottom}, {minX - o.Left, 0, cz}, {maxX + o.Right, 0, cz}};
}

}  // namespace tidewind
