// A motion's data evaluated at many times, as a writer of frame tables needs
// it: the path's and the keys' constants found once, then each time asked for
// the transform (position, rotation, scale) or for the pose parameter alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "motion/motiondata.h"

// Gives the values MotionData::evaluate gives, to the bit, by the same
// arithmetic: only what depends on the keys and the path alone is computed in
// advance. Built from the data as it is then; a later change to the data is
// not seen. Once built it is only read, so threads may share it (the path and
// tracks it reads must stay unchanged meanwhile).
//
// The tracks hold keys (every MotionData has at least two on each): on an
// empty track the values MotionData::evaluate would leave as they were are
// left as they were here too.
class MotionSampler {
 public:
  using Parameter = MechanicParameter;

  // Measures the path's lengths if they are not yet measured, the one change
  // made to data.
  explicit MotionSampler(MotionData& data);

  // The transform half of MotionData::evaluate at time t.
  void transformAt(double t, Vec3d& position, Vec3d& rotation, Vec3d& scale) const;
  // The position transformAt gives at time t, without the rest.
  void positionAt(double t, Vec3d& position) const;
  // The parameter half of MotionData::evaluate at time t: the key's set at and
  // outside the ends, else the blend made in blend; null for an empty track.
  const Parameter* parameterAt(double t, Parameter& blend) const;

 private:
  // Keys first and second of a track enclosing a time, and the fraction of the
  // way between them, as KeyVector::bracket finds them; first is -1 on an
  // empty track.
  struct Bracket {
    int32_t first;
    int32_t second;
    double fraction;
  };
  // The inner control values of the speed curve between two position keys.
  struct SpeedSpan {
    double s0 = 0.0;
    double c1 = 0.0;
    double c2 = 0.0;
    double s1 = 0.0;
  };
  // The rotation entries of two parameter keys that differ, blended.
  struct ParameterSpan {
    std::vector<int> blendOf;  // per rotation entry, the index in blends or -1
    std::vector<OrientationBlend> blends;
  };

  static Bracket bracket(std::span<const double> times, double t);
  // The pair's index in the spans: (j, j) at 2j, (j, j + 1) at 2j + 1.
  static std::size_t spanIndex(const Bracket& keys) {
    return 2 * static_cast<std::size_t>(keys.first) + (keys.second != keys.first ? 1 : 0);
  }

  double fractionAt(double t) const;
  double pathParameter(double t) const;
  Vec3d rotationAt(double t, double u) const;

  const MotionData& data_;
  double totalLength_;
  std::vector<double> chordLengths_;
  std::vector<SpeedSpan> speedSpans_;
  SpeedSpan noSpeedKeys_;
  std::vector<Transform> directionFrames_;  // fromEulerAngles of each direction key
  // The turns from the path's tangent where it is at time -1 (at 0) and where
  // it is at key j's time (at j + 1).
  std::vector<RotationFrom> startTurns_;
  std::vector<OrientationBlend> directionBlends_;  // key j toward key j + 1 at j
  std::vector<ParameterSpan> parameterSpans_;
};
