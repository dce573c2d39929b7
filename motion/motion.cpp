// Motions and the camera: construction, key setters and evaluation frame by frame.
#include "motion/motion.h"

#include <cmath>
#include <limits>
#include <utility>

#include "motion/transform.h"
#include "platform/sjis.h"

// Holds the state an object shows at currentFrame and derives it from key tracks when there is
// motion data. Direction, scale and parameter setters store a key and evaluate again, or write the
// held value directly when there is no data. evaluate converts the frame to path time, reads the
// tracks and hands the pose to the mecha through applyParameter. CameraMotion replaces direction
// and scale by the line of sight to its target. The data is set before setMechanic, which resets
// existing parameter keys to the mecha's default pose.
Motion::Motion(Ref<Mechanic> mechaShown, std::int32_t first, std::int32_t last, std::unique_ptr<Bezier> path)
    : firstFrame(first), lastFrame(last) {
  if (path) data = std::make_unique<MotionData>(std::move(path));
  setMechanic(std::move(mechaShown));
}

Motion::Motion(const Motion& source)
    : firstFrame(source.firstFrame),
      lastFrame(source.lastFrame),
      position(source.position),
      direction(source.direction),
      scale(source.scale),
      parameter(source.parameter) {
  // The mecha comes first, while there are no tracks to reset; the data is
  // copied afterwards with the source's keys.
  if (source.mecha) setMechanic(Mechanic::copyOf(*source.mecha));
  if (source.data) data = std::make_unique<MotionData>(*source.data);
}

Motion::~Motion() = default;

// The object deletes itself when the count runs out, so a caller must not touch it after giving up
// its reference.
void Motion::release() {
  if (--references_ <= 0) delete this;
}

// The keys keep their times but lose their poses, which were set for the previous mecha. A null
// mecha returns early and leaves keys and parameter as they are.
void Motion::setMechanic(Ref<Mechanic> newMecha) {
  mecha = std::move(newMecha);
  if (!mecha) return;
  Parameter posed = mecha->hasUnits() ? mecha->defaultParameter() : Parameter();
  if (data) {
    KeyParameter& track = data->parameterTrack();
    for (std::int32_t i = 0; i < track.count(); ++i) track.setValueAt(i, posed);
  }
  parameter = posed;
  applyParameter();
}

void Motion::applyParameter() {
  if (!mecha || !mecha->hasUnits()) return;
  mecha->applyParameter(parameter);
}

double Motion::pathTime(std::int32_t frame) const {
  if (lastFrame == firstFrame) return 0.0;
  // Differences of two 32-bit frames need more than 32 bits; doubles hold them exactly.
  return (static_cast<double>(frame) - firstFrame) / (static_cast<double>(lastFrame) - firstFrame);
}

std::int32_t Motion::keyFrame(double time) const {
  double span = static_cast<double>(lastFrame) - firstFrame;
  // Inverse of pathTime, rounded to the nearest frame: with frames 10 to 30, time 0.25 gives
  // trunc(5.5) = 5 and so frame 15.
  double frame = firstFrame + std::trunc(span * time + 0.5);
  constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
  // NaN is caught first because it would pass both range tests below, and converting it or an
  // out-of-range double to an integer is undefined.
  if (std::isnan(frame)) return firstFrame;
  if (frame <= kLowest) return std::numeric_limits<std::int32_t>::min();
  if (frame >= kHighest) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(frame);
}

void Motion::setPositionKey(std::int32_t frame, double fraction, double arriving, double leaving) {
  if (!data || frame < firstFrame || frame > lastFrame) return;
  data->rememberPathParameters(false);
  directionsPropagated_ = false;
  data->positionTrack().setPositionKey(pathTime(frame), fraction, arriving, leaving);
  keyChanged(true);
}

void Motion::setDirectionKey(std::int32_t frame, const Vec3d& angles, std::int32_t mode) {
  if (!data) {
    direction = angles;
    return;
  }
  // Within a batch of keys the position track changes only through
  // setPositionKey, so the path parameters found for earlier keys hold.
  if (keysPending_) data->rememberPathParameters(true);
  double t = pathTime(frame);
  KeyVector& track = data->directionTrack();
  int32_t changed = track.findKey(t);
  if (changed >= 0) {
    track.setValue(t, angles, mode);
  } else {
    track.setKey(t, angles, mode);
    changed = track.findKey(t);
  }
  // The keys before the one changed hold what the propagation after the
  // previous key gave them, as long as the path parameters stayed: within a
  // batch, only the keys from it on are turned again.
  if (keysPending_ && directionsPropagated_ && changed >= 0) {
    data->propagateDirectionsFrom(changed);
  } else {
    data->propagateDirections();
  }
  directionsPropagated_ = keysPending_;
  keyChanged(true);
}

void Motion::setScaleKey(std::int32_t frame, const Vec3d& newScale) {
  if (!data) {
    scale = newScale;
    return;
  }
  double t = pathTime(frame);
  KeyVector& track = data->scaleTrack();
  if (track.hasKey(t)) {
    track.setValue(t, newScale);
  } else {
    track.setKey(t, newScale);
  }
  keyChanged(true);
}

void Motion::setParameterKey(std::int32_t frame, const Parameter& newParameter) {
  if (!mecha || !mecha->hasUnits()) return;
  if (data) {
    double t = pathTime(frame);
    KeyParameter& track = data->parameterTrack();
    if (track.hasKey(t)) {
      track.setValue(t, newParameter);
    } else {
      track.setKey(t, newParameter);
    }
    keyChanged(true);
  } else {
    parameter = newParameter;
  }
  keyChanged(false);
}

void Motion::keyChanged(bool evaluate) {
  if (!keysPending_) {
    if (evaluate) {
      this->evaluate(currentFrame);
    } else {
      applyParameter();
    }
    return;
  }
  if (evaluate) {
    evaluationPending_ = true;
  } else {
    posePending_ = true;
  }
}

void Motion::endKeys() {
  keysPending_ = false;
  directionsPropagated_ = false;
  if (data) data->rememberPathParameters(false);
  // The evaluation poses the mecha by the parameter it finds; one without data
  // keeps its parameter and is only posed.
  if (std::exchange(evaluationPending_, false)) {
    evaluate(currentFrame);
  } else if (posePending_) {
    applyParameter();
  }
  posePending_ = false;
}

void Motion::evaluate(std::int32_t frame) {
  if (data) {
    data->evaluate(pathTime(frame), position, direction, scale, parameter);
    applyParameter();
  }
  currentFrame = frame;
}

std::string Motion::objectName() const {
  if (!mecha) return platform::sjis("なし");
  std::string name = mecha->name();
  // Cuts a three-letter extension: "ABC.SUF" becomes "ABC", while a bare ".SUF" is kept whole.
  if (name.size() > 4 && name[name.size() - 4] == '.') name.resize(name.size() - 4);
  return name;
}

CameraMotion::CameraMotion(const Motion& camera, Motion* cameraTarget) : Motion(camera), target(cameraTarget) {}

CameraMotion::~CameraMotion() = default;

void CameraMotion::evaluate(std::int32_t frame) {
  bool targetMoves = target != nullptr && target->data != nullptr;
  if (data || targetMoves) {
    if (data) {
      // The camera's own pose parameter plays no part.
      Parameter scratch;
      data->evaluate(pathTime(frame), position, direction, scale, scratch);
    }
    // The target must reach this frame before its position is read for the line of sight.
    if (targetMoves) target->evaluate(frame);
  }
  if (target != nullptr) {
    Vec3d sight = target->position - position;
    direction = eulerAngles(fromDirection(sight, {0.0, 0.0, 1.0}));
    double distance = length(sight);
    // The scale carries the distance to the target: a camera at the origin and a target at (3, 0,
    // 4) give 5 in each component.
    scale = {distance, distance, distance};
  }
  currentFrame = frame;
}

std::string CameraMotion::objectName() const { return "CAMERA\n"; }

void releaseMotionList(Motion* head) {
  while (head != nullptr) {
    // The successor is read first, since release may delete head. Clearing next keeps a motion
    // still referenced elsewhere from pointing into the released list.
    Motion* following = head->next;
    head->next = nullptr;
    head->release();
    head = following;
  }
}
