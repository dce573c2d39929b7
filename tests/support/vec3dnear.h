// Comparing vectors component by component within a tolerance.
#pragma once

#include <gtest/gtest.h>

#include "motion/vec3d.h"

inline void expectNear(const Vec3d& actual, const Vec3d& expected, double tolerance = 1e-9) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}
