#include "core/extensions/spline_extensions.h"

#include <algorithm>
#include <cmath>

namespace tidewind::Extensions {
using engine::Spline;
using engine::SplineDirection;
using engine::Vector3;

double TravelUnclamped(Spline& spline, double start, float distance, SplineDirection direction) {
    double result = start;
    float remaining = distance;
    // Every pass but the first starts at an end. A pass that moves nothing (a
    // zero-length spline) would loop for ever, and whole laps end where they
    // began, so they are dropped rather than walked (a long travel on a tiny
    // spline would otherwise lose `moved` to rounding and never end either).
    bool first = true;
    while (remaining > 0.01f) {
        float moved = 0;
        result = spline.Travel(start, remaining, direction, &moved);
        if (!(moved > 0)) break;
        remaining -= moved;
        start = direction == SplineDirection::Forward ? 0.0 : 1.0;
        if (first) {
            first = false;
            float length = spline.CalculateLength();
            if (remaining >= length) remaining = std::fmod(remaining, length);
        }
    }
    return result;
}

double TravelUnclamped(const engine::SplineFollower& follower, double start, float distance,
                       SplineDirection direction) {
    Spline* spline = follower.GetSpline();
    if (!spline) return start;
    return TravelUnclamped(*spline, start, distance, direction);
}

float CalculateLengthUnclamped(Spline& spline, double from, double to) {
    if (from <= to) return spline.CalculateLength(from, to);
    return spline.CalculateLength(from, 1.0) + spline.CalculateLength(0.0, to);
}

float DistanceTo(Spline& spline, double from, double to) {
    return spline.CalculateLength(std::min(from, to), std::max(from, to));
}

bool IsInRange(Spline&, double current, double from, double to) {
    if (from <= to) return current > from && current < to;
    return current > from || current < to;
}

float Angle(Spline& spline, double from, double to) {
    Vector3 a = spline.Evaluate(from).forward, b = spline.Evaluate(to).forward;
    double lengths = static_cast<double>(a.magnitude()) * b.magnitude();
    if (lengths < 1e-15) return 0;
    double cosine = std::clamp(static_cast<double>(Vector3::Dot(a, b)) / lengths, -1.0, 1.0);
    return static_cast<float>(std::acos(cosine)) * 57.29578f;
}

float SignedAngle(Spline& spline, double from, double to) {
    Vector3 a = spline.Evaluate(from).forward, b = spline.Evaluate(to).forward;
    float angle = Angle(spline, from, to);
    return Vector3::Cross(a, b).y < 0 ? -angle : angle;
}

}  // namespace tidewind::Extensions
