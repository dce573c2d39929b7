// The constants of a motion's path and keys, and its evaluation from them.
#include "motion/motionsampler.h"

#include <algorithm>

// Turns a motion's path and keys into tables once, then answers each time from them. A query finds
// the enclosing keys with bracket, picks the entry prepared for them and finishes the arithmetic.
// The constructor's order matters: totalLength() is called before the chord lengths are read, and
// the speed curves are filled before the tangents at key times, which go through pathParameter.
// The data is held by reference and has to outlive the sampler.
MotionSampler::MotionSampler(MotionData& data) : data_(data), totalLength_(data.path().totalLength()) {
  const Bezier& path = data.path();
  for (int32_t k = 0; k < path.segmentCount(); ++k) {
    // Laid out segment by segment: sample j of segment k is at k * kSamples + j.
    for (int j = 0; j < BezierPoint::kSamples; ++j) chordLengths_.push_back(path.chordLength(k, j));
  }

  // Speed curves: a (s0, arriving, leaving) key with itself and with the next.
  const KeyPosition& speeds = data.positionTrack();
  auto speedSpan = [](const Vec3d& a, const Vec3d& b) {
    SpeedSpan span;
    span.s0 = a.x;
    span.s1 = b.x;
    double leaving0 = a.z;
    double arriving1 = b.y;
    // The coefficients scale a third of the span. From 0.2 to 0.8 with leaving 2 and arriving 1, d
    // is 0.2 and both inner values come to 0.6.
    double d = (span.s1 - span.s0) / 3.0;
    // An automatic coefficient places its handle a third of the way from the other one.
    if (leaving0 == kAutomatic && arriving1 == kAutomatic) {
      span.c1 = span.s0 + d;
      span.c2 = span.c1 + d;
    } else if (leaving0 == kAutomatic) {
      span.c2 = span.s1 - arriving1 * d;
      span.c1 = span.c2 - d;
    } else if (arriving1 == kAutomatic) {
      span.c1 = span.s0 + leaving0 * d;
      span.c2 = span.c1 + d;
    } else {
      span.c1 = span.s0 + leaving0 * d;
      span.c2 = span.s1 - arriving1 * d;
    }
    return span;
  };
  noSpeedKeys_ = speedSpan(Vec3d{}, Vec3d{});
  for (int32_t j = 0; j < speeds.count(); ++j) {
    // Pairs alternate as spanIndex expects: three keys give (0, 0), (0, 1), (1, 1), (1, 2), (2,
    // 2). A key paired with itself makes a constant curve.
    speedSpans_.push_back(speedSpan(speeds.value(j), speeds.value(j)));
    if (j + 1 < speeds.count()) speedSpans_.push_back(speedSpan(speeds.value(j), speeds.value(j + 1)));
  }

  const KeyVector& directions = data.directionTrack();
  // Slot 0 serves a time with no direction key clearly before it, which moves key j's turn to slot
  // j + 1.
  startTurns_.emplace_back(path.tangentAt(pathParameter(-1.0)));
  for (int32_t j = 0; j < directions.count(); ++j) {
    directionFrames_.push_back(fromEulerAngles(directions.value(j)));
    startTurns_.emplace_back(path.tangentAt(pathParameter(directions.time(j))));
    if (j + 1 < directions.count()) directionBlends_.emplace_back(directions.value(j), directions.value(j + 1));
  }

  const KeyParameter& parameters = data.parameterTrack();
  auto parameterSpan = [](const Parameter& first, const Parameter& second) {
    ParameterSpan span;
    // The entries blendParameters visits, in its order.
    int rotations = std::min(first.rotationCount, second.rotationCount);
    for (int i = 0; i < rotations; ++i) {
      Vec3d r0 = first.entryOrZero(first.positionCount + i);
      Vec3d r1 = second.entryOrZero(second.positionCount + i);
      // Has to be the same test as in blendParameters, which asks for a blend only when the values
      // differ; otherwise parameterAt would index blends with -1.
      if (r0 == r1) {
        span.blendOf.push_back(-1);
        continue;
      }
      span.blendOf.push_back(static_cast<int>(span.blends.size()));
      span.blends.emplace_back(r0, r1);
    }
    return span;
  };
  for (int32_t j = 0; j < parameters.count(); ++j) {
    parameterSpans_.push_back(parameterSpan(parameters.value(j), parameters.value(j)));
    if (j + 1 < parameters.count()) {
      parameterSpans_.push_back(parameterSpan(parameters.value(j), parameters.value(j + 1)));
    }
  }
}

MotionSampler::Bracket MotionSampler::bracket(std::span<const double> times, double t) {
  int32_t count = static_cast<int32_t>(times.size());
  if (count == 0) return {-1, -1, 0.0};
  if (!(t > times[0])) return {0, 0, 0.0};
  for (int32_t i = 1; i < count; ++i) {
    // Strictly later, so the divisor is above zero even with equal key times. For times 0, 0.25
    // and 1, t = 0.5 gives keys 1 and 2 with fraction 1/3, and t = 0.25 gives the same keys with
    // fraction 0.
    if (times[i] > t) return {i - 1, i, (t - times[i - 1]) / (times[i] - times[i - 1])};
  }
  return {count - 1, count - 1, 0.0};
}

double MotionSampler::fractionAt(double t) const {
  Bracket keys = bracket(data_.positionTrack().times(), t);
  const SpeedSpan& span = keys.first < 0 ? noSpeedKeys_ : speedSpans_[spanIndex(keys)];
  double v = keys.fraction;
  double w = 1.0 - v;
  return w * w * w * span.s0 + 3.0 * v * w * w * span.c1 + 3.0 * v * v * w * span.c2 + v * v * v * span.s1;
}

double MotionSampler::pathParameter(double t) const {
  return data_.path().parameterAtDistance(fractionAt(t) * totalLength_, chordLengths_);
}

Vec3d MotionSampler::rotationAt(double t, double u) const {
  const KeyVector& directions = data_.directionTrack();
  Bracket keys = bracket(directions.times(), t);
  if (keys.first < 0) return Vec3d{};
  if (keys.fraction == 0.0) return directions.value(keys.first);
  if (directions.mode(keys.first) == MotionData::kForward) {
    // The key clearly before t, as KeyVector::previousKeyTime finds it.
    int32_t previous = -1;
    // Kept apart from keys.first: when t is within kKeyTolerance after a key, this finds an
    // earlier key or none, and the turn starts from the tangent there.
    for (int32_t i = 0; i < directions.count(); ++i) {
      if (directions.time(i) < t - kKeyTolerance) previous = i;
    }
    Vec3d b = data_.path().tangentAt(u);
    return eulerAngles(compose(startTurns_[previous + 1].toward(b), directionFrames_[keys.first]));
  }
  // A nonzero fraction means the second key is the one right after the first, so this entry
  // exists.
  return directionBlends_[keys.first].at(keys.fraction);
}

void MotionSampler::transformAt(double t, Vec3d& position, Vec3d& rotation, Vec3d& scale) const {
  const Bezier& path = data_.path();
  const KeyVector& directions = data_.directionTrack();
  const KeyVector& scales = data_.scaleTrack();
  // At and outside the ends nothing is interpolated.
  if (!(t > 0.0) || t >= 1.0) {
    bool atStart = !(t > 0.0);
    position = atStart ? path.pointAt(0.0) : path.pointAt(path.segmentCount());
    auto end = [atStart](int32_t count) { return atStart ? 0 : count - 1; };
    if (directions.count() > 0) rotation = directions.value(end(directions.count()));
    if (scales.count() > 0) scale = scales.value(end(scales.count()));
    return;
  }

  double u = pathParameter(t);
  position = path.pointAt(u);
  rotation = rotationAt(t, u);

  Vec3d s0{1.0, 1.0, 1.0};
  Vec3d s1 = s0;
  Bracket keys = bracket(scales.times(), t);
  double f = keys.fraction;
  if (keys.first >= 0) {
    s0 = scales.value(keys.first);
    s1 = scales.value(keys.second);
  }
  scale = s1 * f + s0 * (1.0 - f);
}

// Its three cases mirror those of transformAt and have to change with them.
void MotionSampler::positionAt(double t, Vec3d& position) const {
  const Bezier& path = data_.path();
  if (!(t > 0.0)) {
    position = path.pointAt(0.0);
  } else if (t >= 1.0) {
    position = path.pointAt(path.segmentCount());
  } else {
    position = path.pointAt(pathParameter(t));
  }
}

// The result points either into the track or to blend, so it is valid only as long as that object
// is, and blend may be left untouched. Passing the same blend again reuses its storage while that
// is large enough.
const MotionSampler::Parameter* MotionSampler::parameterAt(double t, Parameter& blend) const {
  const KeyParameter& parameters = data_.parameterTrack();
  if (parameters.count() == 0) return nullptr;
  if (!(t > 0.0)) return &parameters.value(0);
  if (t >= 1.0) return &parameters.value(parameters.count() - 1);

  Bracket keys = bracket(parameters.times(), t);
  const ParameterSpan& span = parameterSpans_[spanIndex(keys)];
  double f = keys.fraction;
  auto blendRotation = [&span, f](int i, const Vec3d&, const Vec3d&) { return span.blends[span.blendOf[i]].at(f); };
  MotionData::blendParameters(parameters.value(keys.first), parameters.value(keys.second), f, blend, blendRotation);
  return &blend;
}
