/*
 * Turns the progress of a motion, t from 0 to 1, into an eased value. Evaluate picks one closed
 * formula per curve, and Punch gives a fading swing that begins and ends at 0. Both depend on
 * their arguments alone. Evaluate does not clamp t in general, so keeping it in range is up to the
 * caller.
 */
#include "engine/tween/ease.h"

#include <algorithm>
#include <cmath>

namespace tidewind::engine {
namespace {
constexpr float Pi = 3.14159265358979f;
constexpr float Back = 1.70158f;
constexpr float BackInOut = Back * 1.525f;
}  // namespace

float Evaluate(Ease ease, float t) {
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * Pi / 2);
        case Ease::OutSine:
            return std::sin(t * Pi / 2);
        case Ease::InOutSine:
            return -(std::cos(Pi * t) - 1) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        // Two mirrored halves that meet at 0.5: t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::OutQuint:
            return 1 - std::pow(1 - t, 5.0f);
        case Ease::InOutQuint:
            return t < 0.5f ? 16 * t * t * t * t * t : 1 - std::pow(-2 * t + 2, 5.0f) / 2;
        // The exponential family is pinned at its ends, where the formula only comes close.
        case Ease::InExpo:
            // Unpinned, t = 0 would give 2^-10, about 0.001, and the motion would start with a
            // small jump.
            return t <= 0 ? 0 : std::pow(2.0f, 10 * t - 10);
        case Ease::OutExpo:
            return t >= 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            if (t <= 0) return 0;
            if (t >= 1) return 1;
            return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
        // Goes below 0 before rising, about -0.088 at t = 0.5, so users of the value must accept
        // results outside 0 to 1.
        case Ease::InBack:
            return (Back + 1) * t * t * t - Back * t * t;
        case Ease::OutBack: {
            float u = t - 1;
            return 1 + (Back + 1) * u * u * u + Back * u * u;
        }
        case Ease::InOutBack:
            return t < 0.5f
                       ? (std::pow(2 * t, 2.0f) * ((BackInOut + 1) * 2 * t - BackInOut)) / 2
                       : (std::pow(2 * t - 2, 2.0f) * ((BackInOut + 1) * (t * 2 - 2) + BackInOut) + 2) / 2;
    }
    return t;
}

float Punch(float t, int frequency, float dampingRatio) {
    if (t <= 0 || t >= 1) return 0;
    // The exponent is at least 1, so the swing fades to 0 at the end; a higher ratio fades it
    // sooner. With frequency 1 and ratio 0, t = 0.25 gives 1 * 0.75 = 0.75.
    float decay = std::pow(1 - t, std::max(dampingRatio, 0.0f) + 1);
    return std::sin(t * static_cast<float>(std::max(frequency, 1)) * 2 * Pi) * decay;
}

}  // namespace tidewind::engine
