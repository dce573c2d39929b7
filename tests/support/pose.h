// Pose parameters for the tests, written as their entries.
#pragma once

#include <initializer_list>

#include "mecha/parameter.h"
#include "motion/vec3d.h"

// A parameter of these entries, the first `positions` of them positions and
// the rest rotations.
inline MechanicParameter pose(int positions, std::initializer_list<Vec3d> entries) {
  MechanicParameter p;
  for (const Vec3d& e : entries) p.append(e);
  p.positionCount = positions;
  p.rotationCount = p.count - positions;
  return p;
}
