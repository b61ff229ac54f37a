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

float ScreenQuarterTurn(float width, float depth, float aspect, CameraOffsets o) {
    if (!(aspect > 0) || !(width >= 0) || !(depth >= 0)) return 0;
    // each framing target adds its radius of 1 around it
    float across = o.Left + o.Right + 2, along = o.Top + o.Bottom + 2;
    // how large the framed box is drawn: the tighter of the screen's two axes
    auto scale = [&](float w, float d) {
        return std::min(aspect / std::max(w + across, 1e-3f), 1 / std::max(d + along, 1e-3f));
    };
    return scale(depth, width) >= 1.25f * scale(width, depth) ? 90.0f : 0.0f;
}

}  // namespace tidewind
