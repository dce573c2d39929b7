// Motions and the camera: frame arithmetic, key setters with and without
// motion data, mechas with and without units, copying, the camera's view of
// its target, object names and reference counts.
//
// (These tests live with the motion-file tests because a Motion with a mecha
// needs the mecha library, which links above the motion model.)
#include "motion/motion.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "platform/sjis.h"
#include "tests/motionfile/scenefixture.h"
#include "tests/support/vec3dnear.h"

namespace {

// Motions are built with and without a path, given keys by frame number, evaluated, and their
// position, direction, scale and parameter compared with values worked out by hand. A motion with
// a path holds tracks in its data, where firstFrame is time 0 and lastFrame is time 1; without a
// path data is null and the setters act on the motion's own fields. Setters re-evaluate at
// currentFrame unless beginKeys and endKeys enclose them, so several tests evaluate first and set
// keys afterwards. The camera tests add a CameraMotion that evaluates its target and derives its
// view from it, without owning it.
constexpr double kPi = 3.14159265358979323846;

std::unique_ptr<Bezier> straightPath(double length = 3000.0) {
  auto path = std::make_unique<Bezier>(Vec3d{0.0, 0.0, 0.0});
  // With the handles at the thirds, position grows evenly with the parameter, so half the time
  // along the default track is half the length.
  path->appendSegment({length / 3, 0, 0}, {2 * length / 3, 0, 0}, {length, 0, 0});
  return path;
}

using MotionTest = SceneTest;

// A frame is first + time * (last - first), rounded: 1 + 0.5 * 9 = 5.5 gives 6. Near the top of
// the range, 2147483600 + 0.5 * 47 = 2147483623.5 gives 2147483624, so the calculation must not
// lose the half or overflow on the way.
TEST_F(MotionTest, KeyFramesRoundHalfFramesUpAndStayWithin32Bits) {
  struct Case {
    int32_t first;
    int32_t last;
    double time;
    int32_t frame;
  } cases[] = {
      {1, 10, 0.5, 6},
      {1, 10, 0.0, 1},
      {1, 10, 1.0, 10},
      {0, 3, 0.5, 2},  // 1.5 rounds up
      {0, 0, 0.7, 0},
      {2147483600, 2147483647, 1.0, 2147483647},
      {2147483600, 2147483647, 0.5, 2147483624},
      {0, 2147483647, 1.0, 2147483647},
      {0, 2147483647, 3.0, INT32_MAX},  // beyond the range: held at the top
      {0, 2147483647, -3.0, INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " at " << c.time);
    Ref<Motion> motion = makeRef<Motion>(nullptr, c.first, c.last, nullptr);
    EXPECT_EQ(motion->keyFrame(c.time), c.frame);
  }
  Ref<Motion> wide = makeRef<Motion>(nullptr, 0, INT32_MAX, nullptr);
  EXPECT_DOUBLE_EQ(wide->pathTime(INT32_MAX), 1.0);
  // A range of one frame has no length to divide by; its time is 0 for whatever frame is asked.
  Ref<Motion> single = makeRef<Motion>(nullptr, 7, 7, nullptr);
  EXPECT_EQ(single->pathTime(100), 0.0);
}

TEST_F(MotionTest, NewMotionStartsAtMinusOneWithDefaultTracksAndEvaluatesAlongItsPath) {
  Ref<Motion> motion = makeRef<Motion>(nullptr, 1, 11, straightPath());
  EXPECT_EQ(motion->currentFrame, -1);
  EXPECT_EQ(motion->referenceCount(), 1);
  ASSERT_NE(motion->data, nullptr);
  EXPECT_EQ(motion->data->positionTrack().count(), 2);
  // Frame 6 of 1 to 11 is time (6 - 1) / 10 = 0.5, halfway along the 3000 units.
  motion->evaluate(6);
  EXPECT_EQ(motion->currentFrame, 6);
  expectNear(motion->position, {1500.0, 0.0, 0.0}, 1e-6);
  expectNear(motion->scale, {1.0, 1.0, 1.0});
  motion->evaluate(11);
  expectNear(motion->position, {3000.0, 0.0, 0.0});
}

TEST_F(MotionTest, KeySettersOfAMotionWithData) {
  Ref<Motion> motion = makeRef<Motion>(nullptr, 0, 10, straightPath());
  // Makes 5 the current frame, so that the setters below show their effect in the motion's fields
  // without another call of evaluate.
  motion->evaluate(5);

  // Position keys only inside the range; each setter re-evaluates at the current frame.
  motion->setPositionKey(11, 0.5, kAutomatic, kAutomatic);
  // Like frame 11, this lies outside 0 to 10 and is dropped, leaving only the two default keys.
  motion->setPositionKey(-1, 0.5, kAutomatic, kAutomatic);
  EXPECT_EQ(motion->data->positionTrack().count(), 2);
  // Frame 5 is time 0.5, and the key puts the motion at a quarter of the path: 0.25 * 3000 = 750.
  motion->setPositionKey(5, 0.25, kAutomatic, kAutomatic);
  EXPECT_EQ(motion->data->positionTrack().count(), 3);
  EXPECT_EQ(motion->currentFrame, 5);
  expectNear(motion->position, {750.0, 0.0, 0.0}, 1e-6);

  // Direction, scale: stored at any frame, replaced at the same time.
  motion->setScaleKey(5, {2, 2, 2});
  motion->setScaleKey(5, {3, 3, 3});
  motion->setScaleKey(20, {4, 4, 4});
  const KeyVector& scales = motion->data->scaleTrack();
  // Two default keys, one at time 0.5 that was set twice, and one at time 2.0 for frame 20.
  EXPECT_EQ(scales.count(), 4);
  expectNear(scales.value(scales.findKey(0.5)), {3, 3, 3});
  EXPECT_GE(scales.findKey(2.0), 0);
  expectNear(motion->scale, {3, 3, 3});

  // The first key of a new motion is "Forward": fixed, it lets the next key keep its angles.
  motion->setDirectionKey(0, {0, 0, 0}, MotionData::kFixed);
  motion->setDirectionKey(5, {0, 0, kPi / 2}, MotionData::kFixed);
  motion->setDirectionKey(5, {0, 0, kPi / 4}, MotionData::kFixed);
  motion->setDirectionKey(-10, {0, 0, 0}, MotionData::kFixed);
  const KeyVector& directions = motion->data->directionTrack();
  // The keys at frames 5 and -10 join the two default ones; the one set at frame 0 replaced the
  // default key there.
  EXPECT_EQ(directions.count(), 4);
  expectNear(directions.value(directions.findKey(0.5)), {0, 0, kPi / 4});
  EXPECT_GE(directions.findKey(-1.0), 0);
  expectNear(motion->direction, {0, 0, kPi / 4});
  // "Forward" again: the key after it follows the straight path instead.
  motion->setDirectionKey(0, {0, 0, 0}, MotionData::kForward);
  // Changing the key at frame 0 also rewrites the stored angles of the key at frame 5: the path
  // runs along +x, for which the angles are zero. The reference taken above sees the change.
  expectNear(directions.value(directions.findKey(0.5)), {0, 0, 0});
  expectNear(motion->direction, {0, 0, 0});

  // No mecha with units: parameter keys are ignored.
  Motion::Parameter pose;
  pose.append({1, 2, 3});
  motion->setParameterKey(5, pose);
  EXPECT_EQ(motion->data->parameterTrack().count(), 2);
}

TEST_F(MotionTest, AStillMotionKeepsTheLastValuesItIsGiven) {
  Ref<Motion> motion = makeRef<Motion>(nullptr, 0, 10, nullptr);
  // Set directly, because the position key that follows must have no effect without a path.
  motion->position = {5, 6, 7};
  motion->setPositionKey(5, 0.5, 1, 1);
  motion->setDirectionKey(3, {0.1, 0.2, 0.3}, MotionData::kForward);
  // The later call wins whatever its frame or mode: evaluating at frame 4 gives these angles,
  // although the key before it was set for frame 3.
  motion->setDirectionKey(8, {0.4, 0.5, 0.6}, MotionData::kFixed);
  // Frame 100 is outside the range, which does not matter for a value that holds at all times.
  motion->setScaleKey(100, {2, 3, 4});
  motion->evaluate(4);
  EXPECT_EQ(motion->data, nullptr);
  EXPECT_EQ(motion->currentFrame, 4);
  expectNear(motion->position, {5, 6, 7});
  expectNear(motion->direction, {0.4, 0.5, 0.6});
  expectNear(motion->scale, {2, 3, 4});
}

TEST_F(MotionTest, AMechaWithUnitsGivesEveryParameterKeyItsDefaultPoseAndTakesParameterKeys) {
  Ref<Mechanic> robo = sampleMecha("ROBO.FSC");
  ASSERT_TRUE(robo && robo->hasUnits());
  // Taken before robo is moved into the motion, since the Ref is empty afterwards.
  const Motion::Parameter standing = robo->defaultParameter();
  Ref<Motion> motion = makeRef<Motion>(std::move(robo), 0, 10, straightPath());
  const KeyParameter& track = motion->data->parameterTrack();
  ASSERT_EQ(track.count(), 2);
  EXPECT_EQ(track.value(0).count, standing.count);
  EXPECT_EQ(track.value(1).positionCount, standing.positionCount);
  EXPECT_EQ(motion->parameter.count, standing.count);

  Motion::Parameter waving = standing;
  // Only the last entry differs from the standing pose, so a check of that entry shows whether the
  // key was used.
  waving.entries[standing.count - 1] = {kPi / 2, 0, 0};
  motion->setParameterKey(10, waving);
  motion->evaluate(10);
  expectNear(motion->parameter.entries[standing.count - 1], {kPi / 2, 0, 0});
  // The mecha itself is posed as the motion's parameter says.
  expectNear(motion->mecha->defaultParameter().entries[standing.count - 1], {kPi / 2, 0, 0}, 1e-9);

  // Without data, a parameter key becomes the fixed parameter.
  Ref<Motion> still = makeRef<Motion>(sampleMecha("ROBO.FSC"), 0, 10, nullptr);
  // The frame plays no part here; the pose is in force at once, without a call of evaluate.
  still->setParameterKey(3, waving);
  expectNear(still->parameter.entries[standing.count - 1], {kPi / 2, 0, 0});

  // A mecha without units: an empty parameter, parameter keys ignored.
  Ref<Motion> car = makeRef<Motion>(sampleMecha("vehicles\\CAR.FSC"), 0, 10, straightPath());
  EXPECT_EQ(car->parameter.count, 0);
  // The pose has the entries of another mecha, and the car's track must keep its two empty keys.
  car->setParameterKey(5, waving);
  EXPECT_EQ(car->data->parameterTrack().count(), 2);
  EXPECT_EQ(car->data->parameterTrack().value(0).count, 0);
}

// A path that turns, so that "Forward" direction keys depend on where the
// position track puts them.
std::unique_ptr<Bezier> bentPath() {
  auto path = std::make_unique<Bezier>(Vec3d{0.0, 0.0, 0.0});
  path->appendSegment({1000, 0, 0}, {2000, 500, 0}, {2000, 1500, 300});
  // The first handle mirrors the one before the shared anchor: (2000, 500, 0) reflected in (2000,
  // 1500, 300) is (2000, 2500, 600). The path therefore turns without a kink at the joint.
  path->appendSegment({2000, 2500, 600}, {1000, 3000, 0}, {0, 3000, -200});
  return path;
}

TEST_F(MotionTest, KeysSetInABatchLeaveTheStateOfKeysSetOneByOne) {
  // The same keys, in the same order, on a motion evaluated after each and on
  // one evaluated once at the end: direction keys of both modes before and
  // after position keys that move them along the path, then scales and poses.
  auto setKeys = [](Motion& motion) {
    motion.setDirectionKey(0, {0.1, 0.2, 0.3}, MotionData::kForward);
    motion.setDirectionKey(10, {0.0, 0.5, 0.0}, MotionData::kForward);
    motion.setDirectionKey(20, {0.3, 0.0, 0.1}, MotionData::kFixed);
    // Moves the place on the path of the direction key already set at frame 10, so that key's
    // angles must be worked out anew.
    motion.setPositionKey(10, 0.7, 1.0, 1.0);
    motion.setDirectionKey(30, {0.0, 0.0, 1.0}, MotionData::kForward);
    motion.setDirectionKey(15, {0.2, 0.2, 0.2}, MotionData::kForward);
    motion.setPositionKey(25, 0.8, kAutomatic, 2.0);
    motion.setDirectionKey(35, {0.0, 0.1, 0.0}, MotionData::kForward);
    motion.setScaleKey(12, {2, 2, 2});
    Motion::Parameter pose = motion.parameter;
    // The car's pose has no entries, and without the check the index would be -1.
    if (pose.count > 0) pose.entries[pose.count - 1] = {kPi / 3, 0, 0};
    motion.setParameterKey(0, pose);
    motion.setParameterKey(20, pose);
  };
  for (const char* mecha : {"ROBO.FSC", "vehicles\\CAR.FSC"}) {
    for (bool moving : {true, false}) {
      SCOPED_TRACE(std::string(mecha) + (moving ? " moving" : " still"));
      Ref<Motion> single = makeRef<Motion>(sampleMecha(mecha), 0, 40, moving ? bentPath() : nullptr);
      // Built from the same arguments as the first motion, so a difference found below can only
      // come from batching the keys.
      Ref<Motion> batch = makeRef<Motion>(sampleMecha(mecha), 0, 40, moving ? bentPath() : nullptr);
      setKeys(*single);
      batch->beginKeys();
      setKeys(*batch);
      batch->endKeys();

      EXPECT_EQ(batch->currentFrame, single->currentFrame);
      // Compared exactly and not within a tolerance: a batch must end in the same numbers, not
      // just close ones.
      EXPECT_EQ(batch->position, single->position);
      EXPECT_EQ(batch->direction, single->direction);
      EXPECT_EQ(batch->scale, single->scale);
      ASSERT_EQ(batch->parameter.count, single->parameter.count);
      for (int i = 0; i < single->parameter.count; ++i) {
        EXPECT_EQ(batch->parameter.entries[i], single->parameter.entries[i]) << i;
      }
      ASSERT_EQ(batch->data == nullptr, single->data == nullptr);
      // A still motion has no tracks, and the checks below go through data.
      if (!single->data) continue;
      const KeyVector& directions = single->data->directionTrack();
      ASSERT_EQ(batch->data->directionTrack().count(), directions.count());
      for (int i = 0; i < directions.count(); ++i) {
        EXPECT_EQ(batch->data->directionTrack().value(i), directions.value(i)) << i;
        EXPECT_EQ(batch->data->directionTrack().mode(i), directions.mode(i)) << i;
      }
      ASSERT_EQ(batch->data->positionTrack().count(), single->data->positionTrack().count());
      for (int i = 0; i < single->data->positionTrack().count(); ++i) {
        EXPECT_EQ(batch->data->positionTrack().value(i), single->data->positionTrack().value(i)) << i;
      }
      // After the batch the motion evaluates as the other does.
      batch->evaluate(17);
      // Frame 17 is time 0.425, where no key lies, so the values between the keys are compared as
      // well.
      single->evaluate(17);
      EXPECT_EQ(batch->position, single->position);
      EXPECT_EQ(batch->direction, single->direction);
    }
  }
}

TEST_F(MotionTest, SettingAnotherMechaReleasesTheOldOne) {
  Ref<Mechanic> first = sampleMecha("vehicles\\CAR.FSC");
  Mechanic* watched = first.get();
  // This reference, taken by hand, keeps the mecha alive after the motion lets go of it, so that
  // its count can still be read. It is given back at the end.
  watched->addRef();
  Ref<Motion> motion = makeRef<Motion>(std::move(first), 0, 10, nullptr);
  // The motion's reference and the one taken above; first gave its own away when it was moved.
  EXPECT_EQ(watched->referenceCount(), 2);
  motion->setMechanic(nullptr);
  EXPECT_FALSE(motion->mecha);
  EXPECT_EQ(watched->referenceCount(), 1);
  watched->release();
}

TEST_F(MotionTest, CopiesHaveTheirOwnMechaAndData) {
  Ref<Motion> source = makeRef<Motion>(sampleMecha("ROBO.FSC"), 2, 12, straightPath());
  source->setScaleKey(7, {2, 2, 2});
  source->evaluate(7);
  // Links the source to itself for the moment of copying, so that a copy that took over the link
  // would show it. The link is undone before the checks.
  source->next = source.get();
  Ref<Motion> copy = makeRef<Motion>(*source);
  source->next = nullptr;

  EXPECT_EQ(copy->firstFrame, 2);
  EXPECT_EQ(copy->lastFrame, 12);
  // The copy counts as not yet evaluated, although it takes over the position and scale that the
  // source had at frame 7.
  EXPECT_EQ(copy->currentFrame, -1);
  EXPECT_EQ(copy->next, nullptr);
  EXPECT_EQ(copy->referenceCount(), 1);
  expectNear(copy->position, source->position);
  expectNear(copy->scale, {2, 2, 2});
  ASSERT_TRUE(copy->mecha);
  // Evaluating a motion poses its mecha, so a shared one would let the copy and the source disturb
  // each other.
  EXPECT_NE(copy->mecha.get(), source->mecha.get());
  EXPECT_EQ(copy->mecha->fileName(), source->mecha->fileName());
  ASSERT_NE(copy->data, nullptr);
  EXPECT_NE(copy->data.get(), source->data.get());
  EXPECT_EQ(copy->data->scaleTrack().count(), 3);
  // Adds a fourth key to the copy's track only; the source must still have its two default keys
  // and the one at frame 7.
  copy->setScaleKey(3, {5, 5, 5});
  EXPECT_EQ(source->data->scaleTrack().count(), 3);
}

TEST_F(MotionTest, TheCameraLooksAtItsTargetFromItsDistance) {
  Ref<Motion> target = makeRef<Motion>(nullptr, 0, 10, nullptr);
  target->position = {300, 0, 0};
  Ref<Motion> cameraMotion = makeRef<Motion>(nullptr, 0, 10, nullptr);
  cameraMotion->position = {100, 0, 0};
  Ref<CameraMotion> camera = makeRef<CameraMotion>(*cameraMotion, target.get());
  camera->evaluate(3);
  EXPECT_EQ(camera->currentFrame, 3);
  expectNear(camera->position, {100, 0, 0});
  expectNear(camera->direction, eulerAngles(fromDirection({1, 0, 0}, {0, 0, 1})));
  // The camera's scale carries the distance to the target on each axis: 300 - 100 = 200.
  expectNear(camera->scale, {200, 200, 200});
  EXPECT_DOUBLE_EQ(camera->eyeAngle, kPi / 3);
  EXPECT_EQ(camera->objectName(), "CAMERA\n");

  // Looking along +y.
  camera->position = {300, -400, 0};
  camera->evaluate(4);
  expectNear(camera->direction, {0, 0, kPi / 2});
  expectNear(camera->scale, {400, 400, 400});
  camera.reset();
  // The motion's own reference is the only one, before and after, so the target must outlive the
  // camera.
  EXPECT_EQ(target->referenceCount(), 1);  // the camera does not release its target
}

TEST_F(MotionTest, TheCameraEvaluatesAMovingTargetOnTheTargetsOwnRange) {
  Ref<Motion> target = makeRef<Motion>(nullptr, 0, 100, straightPath());
  Ref<Motion> cameraMotion = makeRef<Motion>(nullptr, 0, 10, nullptr);
  cameraMotion->position = {0, 1000, 0};
  Ref<CameraMotion> camera = makeRef<CameraMotion>(*cameraMotion, target.get());
  // Frame 50 is far beyond the camera's range of 0 to 10 but is time 0.5 for the target, which
  // must therefore stand at 1500.
  camera->evaluate(50);
  EXPECT_EQ(target->currentFrame, 50);
  expectNear(target->position, {1500, 0, 0}, 1e-6);
  expectNear(camera->scale, Vec3d{1, 1, 1} * std::hypot(1500.0, 1000.0), 1e-6);
  camera.reset();

  // A moving camera takes its position from its own track at its own times.
  Ref<Motion> moving = makeRef<Motion>(nullptr, 0, 10, straightPath());
  Ref<CameraMotion> flying = makeRef<CameraMotion>(*moving, target.get());
  // The same frame is time 0.5 for the camera's track and time 0.05 for the target's.
  flying->evaluate(5);
  expectNear(flying->position, {1500, 0, 0}, 1e-6);
  EXPECT_EQ(target->currentFrame, 5);
  flying.reset();
}

TEST_F(MotionTest, ObjectNamesAndReferenceCounts) {
  Ref<Motion> none = makeRef<Motion>(nullptr, 0, 1, nullptr);
  EXPECT_EQ(none->objectName(), platform::sjis("なし"));
  Ref<Motion> robo = makeRef<Motion>(sampleMecha("ROBO.FSC"), 0, 1, nullptr);
  EXPECT_EQ(robo->objectName(), "robo");

  // Calling detach hands the reference over to the raw pointer, so each link of the list owns the
  // motion it points to.
  Motion* list = makeRef<Motion>(nullptr, 0, 1, nullptr).detach();
  list->next = makeRef<Motion>(nullptr, 0, 1, nullptr).detach();
  list->next->next = makeRef<Motion>(nullptr, 0, 1, nullptr).detach();
  // The middle motion gets a second owner, so releasing the list must unlink it but not destroy
  // it.
  Motion* kept = list->next->addRef();
  EXPECT_EQ(kept->referenceCount(), 2);
  releaseMotionList(list);
  EXPECT_EQ(kept->referenceCount(), 1);
  // The motion after it was released with the list, so a link left here would point to a destroyed
  // object.
  EXPECT_EQ(kept->next, nullptr);
  kept->release();
}

}  // namespace
