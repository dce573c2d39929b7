// Movement paths of cubic Bezier segments, with arc-length measuring and lookup.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "motion/vec3d.h"

// Cubic Bernstein weights ((1-t)^3, 3t(1-t)^2, 3t^2(1-t), t^3) at t = j/64, j = 0..64:
// one read-only table shared by every path's length measurements.
struct BezierPoint {
  static constexpr int kSamples = 64;

  double weight[4];

  // Entry j (0..kSamples).
  static const BezierPoint& at(int j);
};

// Control points of a path of anchors A0..An: index 3k is Ak, 3k+1 the handle leaving Ak,
// 3k+2 the handle arriving at Ak+1. The curve parameter runs from 0 at A0 to n at An.
class Bezier {
 public:
  static constexpr int32_t kCapacityStep = 32;
  // No segment is measured shorter than this, not even one whose points coincide.
  static constexpr double kMinimumSegmentLength = 100.0;
  // Largest capacity a path grows to (the step doubled), far above any real path,
  // so that every point index stays well inside 32 bits.
  static constexpr int32_t kMaximumCapacity = 1 << 20;

  // An empty path (no point, segmentCount -1).
  Bezier();
  // A path of the single anchor start.
  explicit Bezier(const Vec3d& start);

  int32_t capacity() const { return capacity_; }
  int32_t segmentCount() const { return segmentCount_; }
  bool lengthsValid() const { return lengthsValid_; }

  // All 3*capacity+2 control-point slots, open for reading and writing by index. The
  // view is valid until the path next grows.
  std::span<Vec3d> points() { return points_; }
  std::span<const Vec3d> points() const { return points_; }
  // Measured length of each of the capacity segment slots; meaningful while lengthsValid.
  std::span<const double> lengths() const { return lengths_; }

  // Adds a segment ending at anchor. On an empty path only the anchor is placed.
  void appendSegment(const Vec3d& leave, const Vec3d& arrive, const Vec3d& anchor);
  // Adds an anchor whose arriving handle mirrors handle through it.
  void appendSmoothAnchor(const Vec3d& anchor, const Vec3d& handle);
  // Doubles the capacity (32 at first) until it holds segments; lengths become invalid.
  // False (nothing changed) when segments is beyond what the path can index.
  bool reserve(int32_t segments);

  // Measures segment k (0 <= k < segmentCount), stores and returns its length; 0 for
  // any other k.
  double segmentLength(int32_t k);
  void computeLengths();
  double totalLength();

  Vec3d pointAt(double u) const;
  Vec3d tangentAt(double u) const;
  // Curve parameter reached after travelling distance s from A0.
  double parameterAtDistance(double s);
  // The same with the lengths measured (lengthsValid) and chordLengths holding
  // chordLength(k, j) at k * kSamples + j for every segment: for many lookups.
  double parameterAtDistance(double s, std::span<const double> chordLengths) const;

  // Length of the chord of segment k between samples j and j+1. A chord of
  // points so far out that the squares of its coordinates overflow is measured
  // without them (the lengths of every other chord stay as they were).
  double chordLength(int32_t k, int j) const;

 private:
  // Chord of segment k between samples j and j+1.
  Vec3d chord(int32_t k, int j) const;
  // parameterAtDistance over the measured lengths, chordLength(k, j) giving each chord's.
  template <class ChordLength>
  double walk(double s, ChordLength chordLength) const;

  int32_t capacity_ = kCapacityStep;
  int32_t segmentCount_ = -1;
  bool lengthsValid_ = false;
  std::vector<Vec3d> points_;
  std::vector<double> lengths_;
};
