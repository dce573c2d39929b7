// Everything that animates one object over its frame range: the movement path and
// the tracks of progress, orientation, scale and pose.
#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "mecha/parameter.h"
#include "motion/bezier.h"
#include "motion/keyparameter.h"
#include "motion/keyvector.h"
#include "motion/transform.h"

class MotionData {
 public:
  using Parameter = MechanicParameter;

  // Direction key modes: from a "Forward" key to the next the object turns with the
  // path; from a fixed key it turns toward the next key's orientation.
  static constexpr int32_t kForward = 0;
  static constexpr int32_t kFixed = 1;

  // An object on its own one-segment path whose four points are the origin.
  MotionData();
  // An object on path (at least one anchor; a single anchor gets a second at the same
  // place). Default tracks: constant speed over the whole path, facing along it, scale
  // 1, empty parameter sets.
  explicit MotionData(Bezier path);
  // Takes over path; without one, as MotionData().
  explicit MotionData(std::unique_ptr<Bezier> path);
  MotionData(const MotionData& other) = default;
  MotionData& operator=(const MotionData&) = delete;
  virtual ~MotionData();

  // Angle triples in radians (meaning fromEulerAngles), with modes kForward/kFixed.
  KeyVector& directionTrack() { return directionTrack_; }
  const KeyVector& directionTrack() const { return directionTrack_; }
  KeyVector& scaleTrack() { return scaleTrack_; }
  const KeyVector& scaleTrack() const { return scaleTrack_; }
  KeyPosition& positionTrack() { return positionTrack_; }
  const KeyPosition& positionTrack() const { return positionTrack_; }
  KeyParameter& parameterTrack() { return parameterTrack_; }
  const KeyParameter& parameterTrack() const { return parameterTrack_; }
  Bezier& path() { return path_; }
  const Bezier& path() const { return path_; }

  // Curve parameter of the path reached at time t.
  double pathParameter(double t);
  // While on, pathParameter keeps what it found by time and gives it again:
  // for a caller that propagates many direction keys one after another and
  // promises that neither the path nor the position track changes until it
  // turns this off again (which forgets them).
  void rememberPathParameters(bool on);
  // Recomputes every direction key that follows a "Forward" key from the one before it.
  void propagateDirections() { propagateDirectionsFrom(1); }
  // The same for the keys from `from` on, when those before it already hold
  // what it would give them (only a key at or after from changed since).
  void propagateDirectionsFrom(int32_t from);
  // Turns the first direction key to face along the path, makes every key but the last
  // "Forward", then propagates.
  void resetDirections();

  // Orientation (angle triple) part of the way f from a toward b: the forward axis
  // turns toward b's, the up axis comes along and turns toward b's up axis.
  static Vec3d blendOrientation(const Vec3d& a, const Vec3d& b, double f);

  // The blend of two parameter sets the fraction f of the way from first to
  // second, into result; a rotation entry whose two values differ is
  // blendRotation(i, r0, r1), i counting the rotation entries from 0, which
  // must give blendOrientation(r0, r1, f).
  template <class BlendRotation>
  static void blendParameters(const Parameter& first, const Parameter& second, double f, Parameter& result,
                              BlendRotation blendRotation);

  // The object's state at time t. parameter is assigned only when the parameter track
  // has keys.
  void evaluate(double t, Vec3d& position, Vec3d& rotation, Vec3d& scale, Parameter& parameter);

 private:
  void buildDefaultTracks();
  Vec3d rotationAt(double t, double u);

  // Declared so that destruction runs path first, then the position, direction, scale
  // and parameter tracks.
  KeyParameter parameterTrack_{2};
  KeyVector scaleTrack_{2, false};
  KeyVector directionTrack_{2, true};
  KeyPosition positionTrack_{2};
  Bezier path_;
  // What pathParameter remembers: time and curve parameter. A copy of the
  // data starts without it (and remembers nothing).
  struct RememberedParameters {
    RememberedParameters() = default;
    RememberedParameters(const RememberedParameters&) {}
    RememberedParameters& operator=(const RememberedParameters&) = delete;

    bool on = false;
    std::vector<std::pair<double, double>> entries;
  };
  RememberedParameters remembered_;
};

// blendOrientation of one pair a, b for many fractions: the two orientations
// and the forward axis's turn are found once; at(f) is
// MotionData::blendOrientation(a, b, f) to the bit.
class OrientationBlend {
 public:
  OrientationBlend(const Vec3d& a, const Vec3d& b);
  Vec3d at(double f) const;

 private:
  Transform from_;
  Transform to_;
  Turn forward_;
  RotationFrom fromForward_;  // from_'s forward axis toward the blend's
  // Where the forward axis does not turn (a roll about it), the up axis it
  // carries is the same for every fraction, and so is the up axis's turn.
  Vec3d unturnedForward_;
  Turn unturnedUp_;
};

template <class BlendRotation>
void MotionData::blendParameters(const Parameter& first, const Parameter& second, double f, Parameter& result,
                                 BlendRotation blendRotation) {
  // The blend has the shape of the smaller set. Sets read from a damaged file may
  // promise more entries than they hold: every loop stays within the entries that
  // exist, and a missing source entry counts as zero.
  int count = std::max(std::min(first.count, second.count), 0);
  int positions = std::min(first.positionCount, second.positionCount);
  int rotations = std::min(first.rotationCount, second.rotationCount);

  // Storage is replaced only when too small, as assignment of a parameter does.
  if (result.capacity < count || (count > 0 && !result.entries)) {
    result.entries = std::make_unique<Vec3d[]>(count);
    result.capacity = count;
  }
  result.count = count;
  result.positionCount = positions;
  result.rotationCount = count - positions;
  std::fill(result.entries.get(), result.entries.get() + count, Vec3d{});

  for (int i = 0; i < positions && i < count; ++i) {
    Vec3d p0 = first.entryOrZero(i);
    Vec3d p1 = second.entryOrZero(i);
    result.entries[i] = p0 == p1 ? p0 : p1 * f + p0 * (1.0 - f);
  }
  for (int i = 0; i < rotations; ++i) {
    int target = positions + i;
    if (target >= count) break;
    if (target < 0) continue;
    Vec3d r0 = first.entryOrZero(first.positionCount + i);
    Vec3d r1 = second.entryOrZero(second.positionCount + i);
    result.entries[target] = r0 == r1 ? r0 : blendRotation(i, r0, r1);
  }
}
