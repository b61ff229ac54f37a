#pragma once
#include <span>

#include "engine/math/math.h"

namespace tidewind {

struct CameraOffsets {
    float Top = 0, Bottom = 0, Left = 0, Right = 0;
};

struct CameraTargets {
    engine::Vector3 Top, Bottom, Left, Right;
    engine::Vector3 Center() const { return (Top + Bottom + Left + Right) * 0.25f; }
};

// The four framing targets around the points' extent on the ground. The extent starts
// from the first point, so a small board is not framed as a 200-unit square; no points
// frame the origin.
CameraTargets ComputeCameraTargets(std::span<const engine::Vector3> points, CameraOffsets offsets);

}  // namespace tidewind
