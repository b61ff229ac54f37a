#pragma once
#include <limits>

#include "engine/math/math.h"

namespace tidewind::Util {

struct Vector3H {
    // The smallest positive float (a subnormal) on every axis: the scale of a
    // hidden object, never 0, so scale motions can start from it. Needs a build
    // without fast-math, which would flush it to zero.
    static constexpr engine::Vector3 AlmostZero{std::numeric_limits<float>::denorm_min(),
                                                std::numeric_limits<float>::denorm_min(),
                                                std::numeric_limits<float>::denorm_min()};
    static constexpr engine::Vector3 Half{0.5f, 0.5f, 0.5f};
};

}  // namespace tidewind::Util
