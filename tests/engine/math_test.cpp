/*
 * Checks quaternion rotation and Euler conversion by comparing the resulting rotations, because
 * several Euler triples can describe one rotation.
 */
#include "engine/math/math.h"

#include <gtest/gtest.h>

using namespace tidewind::engine;

TEST(MathTest, QuaternionRotatesAndRoundTripsEuler) {
    auto q = Quaternion::Euler(0, 90, 0);
    Vector3 v = q * Vector3::forward();
    EXPECT_NEAR(v.x, 1, 1e-5);
    EXPECT_NEAR(v.z, 0, 1e-5);
    // {45, 0, 300} and {45, 0, -60} are one rotation, so comparing the angles directly could fail
    // falsely.
    for (Vector3 e : {Vector3{10, 20, 30}, Vector3{0, 270, 0}, Vector3{45, 0, 300}}) {
        Vector3 back = Quaternion::Euler(e).eulerAngles();
        auto r = Quaternion::Euler(back);
        EXPECT_NEAR(Quaternion::Angle(r, Quaternion::Euler(e)), 0, 0.05f) << e.x << "," << e.y << "," << e.z;
    }
    auto look = Quaternion::LookRotation(Vector3::right());
    Vector3 f = look * Vector3::forward();
    EXPECT_NEAR(f.x, 1, 1e-5);
}
