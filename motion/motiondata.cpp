// Default tracks, "Forward" direction keys and the per-frame evaluation of an object.
#include "motion/motiondata.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

// Sets up a movement path with default tracks and works out an object's state at a normalised
// time. The position track turns the time into a fraction of the path's length, and the path turns
// that distance into a curve parameter, which yields position and tangent. Direction keys after a
// Forward key are derived values, so propagateDirections has to run again once the path, the
// position keys or an earlier direction key changes.
MotionData::MotionData() : MotionData(Bezier()) {}

MotionData::MotionData(std::unique_ptr<Bezier> path) : MotionData(path ? std::move(*path) : Bezier()) {}

MotionData::MotionData(Bezier path) : path_(std::move(path)) {
  // Without any point the path becomes a single segment at the origin; a single anchor
  // gets a second one at the same place, so there is always a segment to travel.
  if (path_.segmentCount() < 0) path_.appendSmoothAnchor({}, {});
  if (path_.segmentCount() == 0) {
    Vec3d start = path_.points()[0];
    path_.appendSmoothAnchor(start, start);
  }
  buildDefaultTracks();
}

MotionData::~MotionData() = default;

void MotionData::buildDefaultTracks() {
  // A value holds the fraction, then the arriving and leaving coefficients. With both at 1 the
  // inner control values are 1/3 and 2/3, a straight curve: time 0.25 gives fraction 0.25.
  positionTrack_.setKey(0.0, {0.0, 1.0, 1.0});
  positionTrack_.setKey(1.0, {1.0, 1.0, 1.0});

  directionTrack_.setKey(0.0, eulerAngles(fromDirection(path_.tangentAt(0.0), {0.0, 0.0, 1.0})), kForward);
  // The zero angles are a placeholder: key 0 is Forward, so resetDirections replaces them with the
  // orientation at the path's end. That step reads the position track, which is therefore keyed
  // first.
  directionTrack_.setKey(1.0, {}, kFixed);

  scaleTrack_.setKey(0.0, {1.0, 1.0, 1.0});
  scaleTrack_.setKey(1.0, {1.0, 1.0, 1.0});

  parameterTrack_.setKey(0.0, Parameter());
  parameterTrack_.setKey(1.0, Parameter());

  resetDirections();
}

double MotionData::pathParameter(double t) {
  if (remembered_.on) {
    // Times match by their bits, so that -0 and NaN are found as themselves.
    for (const auto& [time, parameter] : remembered_.entries) {
      if (std::bit_cast<std::uint64_t>(time) == std::bit_cast<std::uint64_t>(t)) return parameter;
    }
  }
  double parameter = path_.parameterAtDistance(positionTrack_.fractionAt(t) * path_.totalLength());
  if (remembered_.on) remembered_.entries.emplace_back(t, parameter);
  return parameter;
}

void MotionData::rememberPathParameters(bool on) {
  remembered_.on = on;
  if (!on) remembered_.entries.clear();
}

void MotionData::propagateDirectionsFrom(int32_t from) {
  // Forward order: each key turns on from the value just computed for the one before.
  // The tangent at a key serves as the end of one turn and the start of the
  // next; it is found once.
  Vec3d tangent;
  int32_t tangentKey = -1;
  for (int32_t i = std::max<int32_t>(from, 1); i < directionTrack_.count(); ++i) {
    if (directionTrack_.mode(i - 1) != kForward) continue;
    Vec3d a = tangentKey == i - 1 ? tangent : path_.tangentAt(pathParameter(directionTrack_.time(i - 1)));
    Vec3d b = path_.tangentAt(pathParameter(directionTrack_.time(i)));
    tangent = b;
    tangentKey = i;
    Transform turned = compose(rotationBetween(a, b), fromEulerAngles(directionTrack_.value(i - 1)));
    directionTrack_.setValueAt(i, eulerAngles(turned));
  }
}

void MotionData::resetDirections() {
  int32_t count = directionTrack_.count();
  if (count == 0) return;
  // Read before the key is overwritten, so the old up axis still guides the roll.
  Vec3d up = fromEulerAngles(directionTrack_.value(0)).row[2];
  directionTrack_.setValueAt(0, eulerAngles(fromDirection(path_.tangentAt(0.0), up)));
  // Rewrites each value only to change its mode. This has to precede propagateDirections, which
  // skips a key that follows a fixed one.
  for (int32_t i = 0; i + 1 < count; ++i) directionTrack_.setValueAt(i, directionTrack_.value(i), kForward);
  propagateDirections();
}

Vec3d MotionData::blendOrientation(const Vec3d& a, const Vec3d& b, double f) {
  Transform from = fromEulerAngles(a);
  Transform to = fromEulerAngles(b);
  Vec3d forward = turnToward(from.row[0], to.row[0], f);
  // Carry the first up axis along with the forward axis before turning it.
  Vec3d up = applyToPoint(rotationBetween(from.row[0], forward), from.row[2]);
  up = turnToward(up, to.row[2], f);
  return eulerAngles(fromDirection(forward, up));
}

OrientationBlend::OrientationBlend(const Vec3d& a, const Vec3d& b)
    : from_(fromEulerAngles(a)),
      to_(fromEulerAngles(b)),
      forward_(from_.row[0], to_.row[0]),
      fromForward_(from_.row[0]),
      unturnedForward_(forward_.unturned()),
      unturnedUp_(applyToPoint(fromForward_.toward(unturnedForward_), from_.row[2]), to_.row[2]) {}

Vec3d OrientationBlend::at(double f) const {
  // Where forward stays put or turns by exactly +0, the up-axis turn prepared in the constructor
  // serves. A turn of -0 takes the full route, so that the bits match blendOrientation.
  if (forward_.unturnedAt(f)) return eulerAngles(fromDirection(unturnedForward_, unturnedUp_.at(f)));
  Vec3d forward = forward_.at(f);
  Vec3d up = applyToPoint(fromForward_.toward(forward), from_.row[2]);
  up = turnToward(up, to_.row[2], f);
  return eulerAngles(fromDirection(forward, up));
}

Vec3d MotionData::rotationAt(double t, double u) {
  Vec3d k0;
  Vec3d k1;
  double f = 0.0;
  int32_t mode = directionTrack_.bracket(t, k0, k1, f);
  if (f == 0.0) return k0;
  if (mode == kForward) {
    double start = directionTrack_.previousKeyTime(t);
    Vec3d a = path_.tangentAt(pathParameter(start));
    Vec3d b = path_.tangentAt(u);
    // k1 is not used here: the object reaches it without a jump only while the direction keys
    // match the current path and position keys.
    return eulerAngles(compose(rotationBetween(a, b), fromEulerAngles(k0)));
  }
  return blendOrientation(k0, k1, f);
}

void MotionData::evaluate(double t, Vec3d& position, Vec3d& rotation, Vec3d& scale, Parameter& parameter) {
  // At and outside the ends nothing is interpolated.
  if (!(t > 0.0) || t >= 1.0) {
    bool atStart = !(t > 0.0);
    // The path's own ends are used, whatever fractions the first and last position keys hold.
    position = atStart ? path_.pointAt(0.0) : path_.pointAt(path_.segmentCount());
    auto end = [atStart](int32_t count) { return atStart ? 0 : count - 1; };
    if (directionTrack_.count() > 0) rotation = directionTrack_.value(end(directionTrack_.count()));
    if (scaleTrack_.count() > 0) scale = scaleTrack_.value(end(scaleTrack_.count()));
    if (parameterTrack_.count() > 0) parameter = parameterTrack_.value(end(parameterTrack_.count()));
    return;
  }

  double u = pathParameter(t);
  position = path_.pointAt(u);
  rotation = rotationAt(t, u);

  Vec3d s0{1.0, 1.0, 1.0};
  Vec3d s1 = s0;
  double f = 0.0;
  scaleTrack_.bracket(t, s0, s1, f);
  scale = s1 * f + s0 * (1.0 - f);

  const Parameter* p0 = nullptr;
  const Parameter* p1 = nullptr;
  if (parameterTrack_.bracket(t, p0, p1, f)) {
    blendParameters(*p0, *p1, f, parameter,
                    [f](int, const Vec3d& r0, const Vec3d& r1) { return blendOrientation(r0, r1, f); });
  }
}
