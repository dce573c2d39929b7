// The moving things of a motion file: a Motion (an object over its frame range,
// with its mecha, its motion data and its state at the current frame), and the
// CameraMotion, whose direction and scale follow from where its target is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mecha/mechanic.h"
#include "mecha/parameter.h"
#include "mecha/ref.h"
#include "motion/bezier.h"
#include "motion/motiondata.h"
#include "motion/vec3d.h"

// One moving thing. A motion whose path has no segment has no motion data: it
// stands still, and its position, direction, scale and parameter are fixed
// values that the key setters overwrite.
//
// Reference counted: a new motion has one reference; release() destroys it when
// none remain. Motions live on the heap only (makeRef<Motion> makes one).
// Objects of a motion file are linked by `next` in file order (a Scene owns
// them; releaseMotionList releases such a list).
//
// The toolset's wireframe viewers give a motion a placement transform, screen
// projections and vertex arrays; this program never draws, so they are left out.
class Motion {
 public:
  using Parameter = MechanicParameter;

  // With a path, the motion data takes it over (default tracks keyed at 0 and
  // 1); without one the motion stands still. The mecha's reference is taken over.
  Motion(Ref<Mechanic> mecha, std::int32_t firstFrame, std::int32_t lastFrame, std::unique_ptr<Bezier> path);
  // Frame range and state; its own deep copy of the mecha and of the motion
  // data; currentFrame -1, no next, one reference.
  Motion(const Motion& source);
  Motion& operator=(const Motion&) = delete;

  // The state at frame: from the motion data when there is some; a motion that
  // stands still keeps its fixed values. currentFrame becomes frame.
  virtual void evaluate(std::int32_t frame);
  // The mecha's name with a three-character extension cut off, or "なし" without
  // a mecha (Shift-JIS).
  virtual std::string objectName() const;
  Motion* addRef() {
    ++references_;
    return this;
  }
  std::int32_t referenceCount() const { return references_; }
  // Drops one reference; destroys the motion when none remain.
  virtual void release();

  // Releases the mecha held before and takes over mecha's reference. With a
  // mecha, every parameter key and `parameter` become the mecha's default
  // parameter when it has units (else an empty one), and the mecha is posed.
  void setMechanic(Ref<Mechanic> mecha);
  // Poses a mecha with units by `parameter`; otherwise nothing.
  void applyParameter();

  // Normalised time of a frame: 0 at firstFrame, 1 at lastFrame; always 0 when
  // the range is a single frame.
  double pathTime(std::int32_t frame) const;
  // The frame of a key time, half frames rounding up. Computed in double
  // precision and held within the 32-bit range, so no range overflows.
  std::int32_t keyFrame(double time) const;

  // Position key (fraction of the path's length, speed coefficients; kAutomatic
  // places a coefficient automatically). Ignored without motion data or outside
  // the frame range.
  void setPositionKey(std::int32_t frame, double fraction, double arriving, double leaving);
  // Direction key in radians, mode MotionData::kForward or kFixed; without
  // motion data the angles become the fixed direction.
  void setDirectionKey(std::int32_t frame, const Vec3d& angles, std::int32_t mode);
  void setScaleKey(std::int32_t frame, const Vec3d& scale);
  // Only for a mecha with units.
  void setParameterKey(std::int32_t frame, const Parameter& parameter);

  // The key setters evaluate the motion at currentFrame (and pose the mecha)
  // after every key. Between beginKeys() and endKeys() they leave that to
  // endKeys(), which evaluates once when any of them would have: for a reader
  // that sets a block's keys one after another, and changes the motion's data
  // only through the key setters until endKeys().
  void beginKeys() { keysPending_ = true; }
  void endKeys();

  std::int32_t firstFrame;
  std::int32_t lastFrame;
  Ref<Mechanic> mecha;               // may be empty
  std::unique_ptr<MotionData> data;  // empty for a motion that stands still
  std::int32_t currentFrame = -1;    // frame of the last evaluation
  Vec3d position;
  Vec3d direction;                   // radians about x, y and z
  Vec3d scale{1.0, 1.0, 1.0};
  Parameter parameter;
  Motion* next = nullptr;

 protected:
  virtual ~Motion();

 private:
  // After a key: evaluates now, or notes that endKeys() must (evaluate: the
  // whole evaluation; else only the pose).
  void keyChanged(bool evaluate);

  std::int32_t references_ = 1;
  bool keysPending_ = false;  // between beginKeys() and endKeys()
  // Within a batch: the direction keys were propagated after the last one
  // set, with the path parameters as they are.
  bool directionsPropagated_ = false;
  bool evaluationPending_ = false;
  bool posePending_ = false;
};

// The camera: its own position track, and a target (held, not owned: the
// target is neither copied nor released with the camera). It looks from its
// position toward the target's; its scale is the distance to the target.
class CameraMotion : public Motion {
 public:
  // The opening angle every camera starts with: 60 degrees.
  static constexpr double kDefaultEyeAngle = 1.0471975511965976;

  // A copy of camera (range, tracks, position) looking at target.
  CameraMotion(const Motion& camera, Motion* target);

  // Position from its own track; the target evaluates on its own frame range.
  void evaluate(std::int32_t frame) override;
  // "CAMERA\n".
  std::string objectName() const override;

  double eyeAngle = kDefaultEyeAngle;  // radians
  Motion* target;

 protected:
  ~CameraMotion() override;
};

// Releases every motion of a list linked by next.
void releaseMotionList(Motion* head);
