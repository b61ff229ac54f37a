#pragma once
#include "engine/spline/spline.h"

// Travel and measure along a closed conveyor track, wrapping over its end.
namespace tidewind::Extensions {

// The percent reached by travelling `distance` from `start`, continuing from
// the other end whenever an end is reached. A zero-length spline, or one that
// stops giving progress, returns where the travel got to.
double TravelUnclamped(engine::Spline& spline, double start, float distance,
                       engine::SplineDirection direction = engine::SplineDirection::Forward);
// The same on the follower's spline; `start` when it has none.
double TravelUnclamped(const engine::SplineFollower& follower, double start, float distance,
                       engine::SplineDirection direction = engine::SplineDirection::Forward);
// from <= to: the length between them; else forward through the end.
float CalculateLengthUnclamped(engine::Spline& spline, double from, double to);
// The length between the smaller and the larger percent, never through the end.
float DistanceTo(engine::Spline& spline, double from, double to);
// Strictly inside (from, to); when from > to the range passes the end.
bool IsInRange(engine::Spline& spline, double current, double from, double to);
// Unsigned degrees between the forward vectors at the two percents.
float Angle(engine::Spline& spline, double from, double to);
// Negative when the turn from the first forward to the second is about -y.
float SignedAngle(engine::Spline& spline, double from, double to);

}  // namespace tidewind::Extensions
