// Motion data: default tracks, "Forward" keys along the path, and evaluation of
// position, orientation, scale and pose.
#include "motion/motiondata.h"
#include "tests/support/vec3dnear.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>

#include "tests/support/pose.h"

namespace {

constexpr double kPi = std::numbers::pi;

struct State {
  Vec3d position, rotation, scale;
  MechanicParameter parameter;
};

State evaluateAt(MotionData& data, double t) {
  State s;
  data.evaluate(t, s.position, s.rotation, s.scale, s.parameter);
  return s;
}

Bezier segment(const Vec3d& p0, const Vec3d& p1, const Vec3d& p2, const Vec3d& p3) {
  Bezier path(p0);
  path.appendSegment(p1, p2, p3);
  return path;
}

Bezier straightPath() { return segment({0, 0, 0}, {1000, 0, 0}, {2000, 0, 0}, {3000, 0, 0}); }

// A quarter circle of radius 1000 about (0, 1000, 0), leaving along +X, arriving along +Y.
Bezier quarterCircle() {
  const double r = 1000;
  const double k = 0.5522847498 * r;
  return segment({0, 0, 0}, {k, 0, 0}, {r, r - k, 0}, {r, r, 0});
}

TEST(MotionDataTest, DefaultTracksOnAStraightPath) {
  MotionData data(straightPath());
  EXPECT_EQ(data.positionTrack().count(), 2);
  EXPECT_EQ(data.positionTrack().value(0), (Vec3d{0, 1, 1}));
  EXPECT_EQ(data.positionTrack().value(1), (Vec3d{1, 1, 1}));
  EXPECT_EQ(data.directionTrack().mode(0), MotionData::kForward);
  EXPECT_EQ(data.directionTrack().mode(1), MotionData::kFixed);
  EXPECT_EQ(data.scaleTrack().value(1), (Vec3d{1, 1, 1}));
  EXPECT_EQ(data.parameterTrack().count(), 2);
  EXPECT_EQ(data.parameterTrack().value(1).count, 0);
  EXPECT_EQ(data.parameterTrack().capacity(), 2);

  State s = evaluateAt(data, 0.5);
  expectNear(s.position, {1500, 0, 0}, 1e-6);
  expectNear(s.rotation, {0, 0, 0}, 1e-15);
  EXPECT_EQ(s.scale, (Vec3d{1, 1, 1}));
  EXPECT_NEAR(data.pathParameter(0.25), 0.25, 1e-12);
}

TEST(MotionDataTest, ConstructionCompletesShortPaths) {
  MotionData none;
  EXPECT_EQ(none.path().segmentCount(), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(none.path().points()[i], Vec3d{});
  EXPECT_EQ(none.path().totalLength(), 100.0);
  EXPECT_EQ(evaluateAt(none, 0.5).position, Vec3d{});
  EXPECT_EQ(evaluateAt(none, 0.5).rotation, Vec3d{});

  MotionData empty{std::unique_ptr<Bezier>()};
  EXPECT_EQ(empty.path().segmentCount(), 1);

  MotionData single(std::make_unique<Bezier>(Vec3d{5, 6, 7}));
  EXPECT_EQ(single.path().segmentCount(), 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(single.path().points()[i], (Vec3d{5, 6, 7}));
  EXPECT_EQ(evaluateAt(single, 0.7).position, (Vec3d{5, 6, 7}));
}

TEST(MotionDataTest, PathStartingAlongYFacesThere) {
  MotionData data(segment({0, 0, 0}, {0, 500, 0}, {0, 1000, 0}, {0, 1500, 0}));
  expectNear(data.directionTrack().value(0), {0, 0, kPi / 2}, 1e-15);
  expectNear(evaluateAt(data, 0.3).rotation, {0, 0, kPi / 2}, 1e-12);
}

TEST(MotionDataTest, QuarterCircleTurnsWithTheTangent) {
  MotionData data(quarterCircle());
  // After the reset the end key holds the start orientation turned onto the end tangent.
  expectNear(data.directionTrack().value(1), {0, 0, kPi / 2}, 1e-12);

  double previous = -1;
  for (double t = 0.05; t < 1; t += 0.05) {
    SCOPED_TRACE(t);
    State s = evaluateAt(data, t);
    Vec3d tangent = data.path().tangentAt(data.pathParameter(t));
    EXPECT_NEAR(s.rotation.x, 0, 1e-12);
    EXPECT_NEAR(s.rotation.y, 0, 1e-12);
    EXPECT_NEAR(s.rotation.z, std::atan2(tangent.y, tangent.x), 1e-12);
    EXPECT_GT(s.rotation.z, previous);
    previous = s.rotation.z;
    EXPECT_NEAR(length(s.position - Vec3d{0, 1000, 0}), 1000, 0.5);
  }
  // Constant speed: half the time reaches the middle of the arc.
  EXPECT_NEAR(evaluateAt(data, 0.5).rotation.z, kPi / 4, 1e-6);
  EXPECT_EQ(evaluateAt(data, 0).rotation, Vec3d{});
  EXPECT_EQ(evaluateAt(data, 1).rotation, data.directionTrack().value(1));
  EXPECT_EQ(evaluateAt(data, 1).position, (Vec3d{1000, 1000, 0}));
}

TEST(MotionDataTest, FixedKeysBlendOrientation) {
  MotionData data(straightPath());
  data.directionTrack().setValue(0, {0, 0, 0}, MotionData::kFixed);
  data.directionTrack().setValue(1, {0, 0, kPi / 2}, MotionData::kFixed);
  expectNear(evaluateAt(data, 0.5).rotation, {0, 0, kPi / 4}, 1e-12);
  expectNear(evaluateAt(data, 0.25).rotation, {0, 0, kPi / 8}, 1e-12);

  // The up axis follows too: from level to rolled by 0.6 about the forward axis.
  expectNear(MotionData::blendOrientation({0, 0, 0}, {0.6, 0, 0}, 0.5), {0.3, 0, 0}, 1e-12);
  expectNear(MotionData::blendOrientation({0, 0, 0.2}, {0, 0, 1.0}, 0.25), {0, 0, 0.4}, 1e-12);
  expectNear(MotionData::blendOrientation({0.1, -0.4, 2.0}, {0.3, 0.5, -1.0}, 0), {0.1, -0.4, 2.0}, 1e-12);
  expectNear(MotionData::blendOrientation({0.1, -0.4, 2.0}, {0.3, 0.5, -1.0}, 1), {0.3, 0.5, -1.0}, 1e-12);
}

TEST(MotionDataTest, AnOrientationBlendGivesBlendOrientationToTheBit) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto bits = [](const Vec3d& v) {
    return std::to_string(std::bit_cast<std::uint64_t>(v.x)) + " " + std::to_string(std::bit_cast<std::uint64_t>(v.y)) +
           " " + std::to_string(std::bit_cast<std::uint64_t>(v.z));
  };
  const struct {
    Vec3d a, b;
  } pairs[] = {
      {{0, 0, 0}, {0.6, 0, 0}},                // a roll: the forward axis stays
      {{0.7, 0.3, -1.2}, {-2.0, 0.3, -1.2}},   // a roll about a tilted axis
      {{1.0472, 0, 0}, {-1.0472, 0, 0}},       // the benchmark's swing
      {{0.4, -0.0, 0}, {-0.4, 0.0, 0}},        // forward axes apart in the signs of zeros
      {{nan, 0, 0}, {1.0, 0, 0}},              // a damaged roll
      {{0, 0, 0.2}, {0, 0, 1.0}},              // a turn of the forward axis
      {{0.1, -0.4, 2.0}, {0.3, 0.5, -1.0}},
      {{0, 0, 0}, {0, 0, kPi}},                // forward axes opposite
      {{0, 0, 0}, {0, nan, 0}},
  };
  for (const auto& pair : pairs) {
    SCOPED_TRACE(testing::Message() << pair.a.x << " " << pair.a.y << " " << pair.a.z << " to " << pair.b.x << " "
                                    << pair.b.y << " " << pair.b.z);
    OrientationBlend blend(pair.a, pair.b);
    for (double f : {0.0, -0.0, 1e-320, 1e-9, 0.25, 0.5, 1.0 - 1e-16, 1.0, -0.25, 1.5, nan}) {
      SCOPED_TRACE(f);
      EXPECT_EQ(bits(blend.at(f)), bits(MotionData::blendOrientation(pair.a, pair.b, f)));
    }
  }
}

TEST(MotionDataTest, InteriorKeysAreReturnedAsStored) {
  MotionData data(straightPath());
  data.directionTrack().setValue(0, {0, 0, 0}, MotionData::kFixed);
  const Vec3d stored{3, 0.2, -3};
  data.directionTrack().setKey(0.5, stored, MotionData::kFixed);
  data.scaleTrack().setKey(0.5, {2, 3, 4});
  data.scaleTrack().setValue(1, {4, 5, 6});

  State at = evaluateAt(data, 0.5);
  EXPECT_EQ(at.rotation, stored);
  EXPECT_EQ(at.scale, (Vec3d{2, 3, 4}));
  // Scale blends per component.
  expectNear(evaluateAt(data, 0.75).scale, {3, 4, 5}, 1e-15);
  expectNear(evaluateAt(data, 0.25).scale, {1.5, 2, 2.5}, 1e-15);
}

TEST(MotionDataTest, EndsTakeAnchorsAndKeysWithoutInterpolation) {
  MotionData data(straightPath());
  data.positionTrack().setValue(0, {0.5, 1, 1});
  data.scaleTrack().setValue(0, {2, 2, 2});
  data.scaleTrack().setValue(1, {3, 3, 3});
  for (double t : {0.0, -1.0}) {
    State s = evaluateAt(data, t);
    EXPECT_EQ(s.position, Vec3d{});
    EXPECT_EQ(s.scale, (Vec3d{2, 2, 2}));
  }
  // Just after the start the speed curve already puts the object half way.
  expectNear(evaluateAt(data, 1e-9).position, {1500, 0, 0}, 1e-3);
  for (double t : {1.0, 2.5}) {
    State s = evaluateAt(data, t);
    EXPECT_EQ(s.position, (Vec3d{3000, 0, 0}));
    EXPECT_EQ(s.scale, (Vec3d{3, 3, 3}));
    EXPECT_EQ(s.rotation, data.directionTrack().value(1));
  }
}

TEST(MotionDataTest, ForwardIntervalKeepsItsKeyOnStraightAndReversedStretches) {
  const Vec3d k0{0.3, 0.2, 0.1};
  const Vec3d expected = eulerAngles(fromEulerAngles(k0));

  MotionData straight(straightPath());
  straight.directionTrack().setValue(0, k0, MotionData::kForward);
  straight.propagateDirections();
  EXPECT_EQ(evaluateAt(straight, 0.4).rotation, expected);
  expectNear(evaluateAt(straight, 0.4).rotation, k0, 1e-12);

  // Out along +X and back: past the turning point the tangent is exactly opposite to
  // the start's, and no half turn is made.
  MotionData back(segment({0, 0, 0}, {1000, 0, 0}, {1000, 0, 0}, {0, 0, 0}));
  back.directionTrack().setValue(0, k0, MotionData::kForward);
  back.propagateDirections();
  double t = 0.8;
  Vec3d tangent = back.path().tangentAt(back.pathParameter(t));
  ASSERT_LT(tangent.x, 0);
  ASSERT_EQ(tangent.y, 0);
  EXPECT_EQ(evaluateAt(back, t).rotation, expected);
}

TEST(MotionDataTest, PropagationFollowsForwardKeysOnly) {
  MotionData data(quarterCircle());
  const Vec3d kept{0.1, 0.2, 0.3};
  data.directionTrack().setValue(0, {0, 0, 0}, MotionData::kFixed);
  data.directionTrack().setKey(0.5, kept, MotionData::kForward);
  data.propagateDirections();
  // The key after the fixed one keeps its value; the one after the Forward key turns
  // with the path from it.
  EXPECT_EQ(data.directionTrack().value(1), kept);
  Vec3d a = data.path().tangentAt(data.pathParameter(0.5));
  Vec3d b = data.path().tangentAt(data.pathParameter(1.0));
  Vec3d turned = eulerAngles(compose(rotationBetween(a, b), fromEulerAngles(kept)));
  EXPECT_EQ(data.directionTrack().value(2), turned);
  // A Forward key after a Forward key is replaced: the read value does not survive.
  data.directionTrack().setValue(0, {0, 0, 0}, MotionData::kForward);
  data.propagateDirections();
  expectNear(data.directionTrack().value(1), {0, 0, kPi / 4}, 1e-6);
}

TEST(MotionDataTest, ResetDirectionsFacesThePathAndKeepsTheRoll) {
  MotionData data(quarterCircle());
  data.directionTrack().setValue(0, {0.5, 0.4, -1.0}, MotionData::kFixed);
  data.directionTrack().setKey(0.5, {1, 1, 1}, MotionData::kFixed);
  data.directionTrack().setMode(1, 7);
  data.resetDirections();

  const KeyVector& track = data.directionTrack();
  EXPECT_EQ(track.mode(0), MotionData::kForward);
  EXPECT_EQ(track.mode(1), MotionData::kForward);
  EXPECT_EQ(track.mode(2), 7);
  // Facing along +X, with the roll about X it had (its up axis projected).
  Transform start = fromEulerAngles(track.value(0));
  expectNear(start.row[0], {1, 0, 0}, 1e-12);
  Transform before = fromEulerAngles({0.5, 0.4, -1.0});
  expectNear(start.row[2], normalized(before.row[2] - dot(before.row[2], start.row[0]) * start.row[0]), 1e-12);
  // The end key is the start orientation turned by a quarter about Z.
  Transform end = fromEulerAngles(track.value(2));
  expectNear(end.row[0], {0, 1, 0}, 1e-9);
  expectNear(end.row[2], applyToVector(rotationZ(kPi / 2), start.row[2]), 1e-9);
}

TEST(MotionDataTest, ParameterBlendOfDifferentShapes) {
  MotionData data(straightPath());
  // Two positions and five rotations, three positions and four rotations; rotations
  // about Z only, so the blend is the blend of the angles.
  MechanicParameter first = pose(2, {{0, 0, 0}, {10, 20, 30}, {0, 0, 0.2}, {0, 0, 0.5}, {0, 0, -0.4}, {0, 0, 1}, {1, 2, 3}});
  MechanicParameter second = pose(3, {{40, 0, 0}, {10, 20, 30}, {7, 7, 7}, {0, 0, 0.6}, {0, 0, 0.5}, {0, 0, 0.4}, {0, 0, -1}});
  data.parameterTrack().setValue(0, first);
  data.parameterTrack().setValue(1, second);

  MechanicParameter result = evaluateAt(data, 0.25).parameter;
  ASSERT_EQ(result.count, 7);
  EXPECT_EQ(result.positionCount, 2);
  EXPECT_EQ(result.rotationCount, 5);
  EXPECT_EQ(result.entryOrZero(0), (Vec3d{10, 0, 0}));
  EXPECT_EQ(result.entryOrZero(1), (Vec3d{10, 20, 30}));
  expectNear(result.entryOrZero(2), {0, 0, 0.3}, 1e-12);
  EXPECT_EQ(result.entryOrZero(3), (Vec3d{0, 0, 0.5}));  // equal entries are taken as they are
  expectNear(result.entryOrZero(4), {0, 0, -0.2}, 1e-12);
  expectNear(result.entryOrZero(5), {0, 0, 0.5}, 1e-12);
  EXPECT_EQ(result.entryOrZero(6), Vec3d{});

  // At a key and at the ends the set is the key's own.
  MechanicParameter atStart = evaluateAt(data, 0).parameter;
  EXPECT_EQ(atStart.count, 7);
  EXPECT_EQ(atStart.entryOrZero(6), (Vec3d{1, 2, 3}));
  EXPECT_EQ(evaluateAt(data, 1).parameter.positionCount, 3);
}

TEST(MotionDataTest, ParameterBlendStaysWithinTheEntriesThatExist) {
  // A damaged set: four positions declared, two read, rotation count -2.
  MechanicParameter damaged = pose(4, {{8, 0, 0}, {0, 8, 0}});
  ASSERT_EQ(damaged.rotationCount, -2);
  MechanicParameter whole = pose(3, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}});

  MotionData data(straightPath());
  data.parameterTrack().setValue(0, damaged);
  data.parameterTrack().setValue(1, whole);
  MechanicParameter result = evaluateAt(data, 0.5).parameter;
  ASSERT_EQ(result.count, 2);
  EXPECT_EQ(result.positionCount, 3);
  EXPECT_EQ(result.entryOrZero(0), (Vec3d{4, 0, 0}));
  EXPECT_EQ(result.entryOrZero(1), (Vec3d{0, 4, 0}));

  // A rotation count that promises more than the set holds: the missing entry counts
  // as no turn at all.
  MechanicParameter promising = pose(1, {{0, 0, 0}, {0, 0, 0.4}, {0, 0, 0.8}});
  promising.rotationCount = 5;
  MechanicParameter rotations = pose(0, {{0, 0, 0}, {0, 0, 0}, {0, 0, 1.2}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  data.parameterTrack().setValue(0, promising);
  data.parameterTrack().setValue(1, rotations);
  result = evaluateAt(data, 0.5).parameter;
  ASSERT_EQ(result.count, 3);
  EXPECT_EQ(result.positionCount, 0);
  EXPECT_EQ(result.rotationCount, 3);
  expectNear(result.entryOrZero(0), {0, 0, 0.2}, 1e-12);
  expectNear(result.entryOrZero(1), {0, 0, 0.4}, 1e-12);
  expectNear(result.entryOrZero(2), {0, 0, 0.6}, 1e-12);  // missing entry blended as (0, 0, 0)

  // Both sets damaged: no rotation entry is blended.
  data.parameterTrack().setValue(1, damaged);
  data.parameterTrack().setValue(0, pose(5, {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}));
  result = evaluateAt(data, 0.5).parameter;
  ASSERT_EQ(result.count, 2);
  EXPECT_EQ(result.entryOrZero(0), (Vec3d{5, 0, 0}));
}

TEST(MotionDataTest, CopyIsDeep) {
  MotionData data(quarterCircle());
  data.scaleTrack().setKey(0.5, {2, 2, 2});
  MotionData copy(data);
  EXPECT_EQ(copy.scaleTrack().count(), 3);
  EXPECT_EQ(copy.scaleTrack().capacity(), 3);
  EXPECT_EQ(copy.path().segmentCount(), 1);
  EXPECT_EQ(evaluateAt(copy, 0.3).rotation, evaluateAt(data, 0.3).rotation);
  EXPECT_EQ(evaluateAt(copy, 0.3).position, evaluateAt(data, 0.3).position);
  copy.scaleTrack().setValue(0.5, {9, 9, 9});
  copy.path().points()[3] = {5, 5, 5};
  EXPECT_EQ(data.scaleTrack().value(1), (Vec3d{2, 2, 2}));
  EXPECT_EQ(data.path().points()[3], (Vec3d{1000, 1000, 0}));
}

}  // namespace
