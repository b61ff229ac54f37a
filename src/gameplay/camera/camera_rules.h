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

// The quarter turn about the vertical axis (0 or 90 degrees) that lets a board of ground extent
// `width` (across the view) by `depth` (into it), padded as the framing pads it, be drawn larger
// on a screen of `aspect` (width / height): a long board on a portrait screen turns so that its
// long side runs up the screen, into the height between the HUD and the booster bar. A turn
// that would gain less than a quarter is not taken, so near-square boards keep their sheet's
// orientation.
float ScreenQuarterTurn(float width, float depth, float aspect, CameraOffsets offsets);

}  // namespace tidewind
