#pragma once
#include <functional>

namespace tidewind::engine {

// The easings the game's motions name, in families of in, out and in-out.
enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
};

// A designer's curve from 0..1 to a value that may overshoot.
using EaseCurve = std::function<float(float)>;

// The eased value at t in [0, 1]; 0 at 0 and 1 at 1, the back family overshoots between.
float Evaluate(Ease ease, float t);

// The factor of a punch (a damped shake) at t in [0, 1]: `frequency` swings
// whose size decays with `dampingRatio`, 0 at both ends. The punched value is
// start + strength * Punch(t, ...).
float Punch(float t, int frequency, float dampingRatio);

}  // namespace tidewind::engine
