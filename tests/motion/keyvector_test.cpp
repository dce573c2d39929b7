// Vector key tracks: lookup tolerance, insertion order, bracketing, modes and growth;
// the speed curve of position tracks.
#include "motion/keyvector.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyVectorTest, SetKeyReplacesWithinToleranceAndInsertsBeyond) {
  struct Case {
    double t;
    int result;
    int32_t count;
    int32_t index;
  };
  const Case cases[] = {
      {0.5 + 5e-11, 0, 3, 1},
      {0.5 - 5e-11, 0, 3, 1},
      {0.5 + 2e-10, 1, 4, 2},
      {0.5 - 2e-10, 1, 4, 1},
      {0.25, 1, 4, 1},
      {2.0, 1, 4, 3},
      {-1.0, 1, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    KeyVector track(2, false);
    track.setKey(0, {0, 0, 0});
    track.setKey(1, {1, 1, 1});
    track.setKey(0.5, {5, 5, 5});
    EXPECT_EQ(track.setKey(c.t, {7, 7, 7}), c.result);
    ASSERT_EQ(track.count(), c.count);
    EXPECT_EQ(track.value(c.index), (Vec3d{7, 7, 7}));
    for (int32_t i = 1; i < track.count(); ++i) EXPECT_LT(track.time(i - 1), track.time(i));
    // A replaced key keeps its own time.
    if (c.result == 0) {
      EXPECT_EQ(track.time(1), 0.5);
    }
    EXPECT_EQ(track.findKey(c.t), c.index);
    EXPECT_TRUE(track.hasKey(c.t));
  }
}

TEST(KeyVectorTest, FindKeyAndPreviousKeyTime) {
  KeyVector track(2, false);
  track.setKey(0, {});
  track.setKey(0.4, {});
  track.setKey(1, {});
  EXPECT_EQ(track.findKey(0.4 + 1e-10 / 2), 1);
  EXPECT_EQ(track.findKey(0.4 + 3e-10), -1);
  EXPECT_FALSE(track.hasKey(0.7));
  EXPECT_EQ(track.previousKeyTime(0.7), 0.4);
  EXPECT_EQ(track.previousKeyTime(0.4), 0.0);  // the key at t itself is not before t
  EXPECT_EQ(track.previousKeyTime(0.4 + 5e-11), 0.0);
  EXPECT_EQ(track.previousKeyTime(5.0), 1.0);
  EXPECT_EQ(track.previousKeyTime(0.0), -1.0);
}

TEST(KeyVectorTest, Bracket) {
  KeyVector track(2, true);
  track.setKey(0.0, {0, 0, 0}, 3);
  track.setKey(0.5, {10, 0, 0}, 4);
  track.setKey(1.0, {20, 0, 0}, 5);
  struct Case {
    double t;
    double first, second, fraction;
    int32_t mode;
  };
  const Case cases[] = {
      {-1.0, 0, 0, 0, 3},   {0.0, 0, 0, 0, 3},      {0.25, 0, 10, 0.5, 3}, {0.5, 10, 20, 0, 4},
      {0.75, 10, 20, 0.5, 4}, {1.0, 20, 20, 0, 5}, {3.0, 20, 20, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    Vec3d first, second;
    double fraction = -1;
    EXPECT_EQ(track.bracket(c.t, first, second, fraction), c.mode);
    EXPECT_EQ(first.x, c.first);
    EXPECT_EQ(second.x, c.second);
    EXPECT_DOUBLE_EQ(fraction, c.fraction);
  }

  // Bracketing compares exactly: just past a key already lies in the next interval.
  Vec3d first, second;
  double fraction;
  track.bracket(0.5 + 1e-12, first, second, fraction);
  EXPECT_EQ(first.x, 10);
  EXPECT_GT(fraction, 0);

  // An empty track leaves the outputs alone.
  KeyVector empty(0, true);
  Vec3d a{1, 2, 3}, b{4, 5, 6};
  double f = 0.7;
  EXPECT_EQ(empty.bracket(0.5, a, b, f), 0);
  EXPECT_EQ(a, (Vec3d{1, 2, 3}));
  EXPECT_EQ(b, (Vec3d{4, 5, 6}));
  EXPECT_EQ(f, 0.7);
}

TEST(KeyVectorTest, ModesOfTheIntervalStartAndSetters) {
  KeyVector direction(2, true);
  direction.setKey(0, {}, 0);
  direction.setKey(1, {}, 1);
  Vec3d a, b;
  double f;
  EXPECT_EQ(direction.bracket(0.5, a, b, f), 0);
  EXPECT_EQ(direction.bracket(1.0, a, b, f), 1);

  EXPECT_EQ(direction.setValue(1, {1, 2, 3}, -1), 1);
  EXPECT_EQ(direction.value(1), (Vec3d{1, 2, 3}));
  EXPECT_EQ(direction.mode(1), 1);
  EXPECT_EQ(direction.setValue(1, {1, 2, 3}, 0), 1);
  EXPECT_EQ(direction.mode(1), 0);
  EXPECT_EQ(direction.setValue(0.5, {9, 9, 9}, 1), 0);
  EXPECT_EQ(direction.count(), 2);

  EXPECT_EQ(direction.setMode(0, 1), 1);
  EXPECT_EQ(direction.mode(0), 1);
  EXPECT_EQ(direction.setMode(0, -2), 1);
  EXPECT_EQ(direction.mode(0), 1);
  EXPECT_EQ(direction.setMode(0.3, 0), 0);
  // setKey stores any mode, negative included.
  EXPECT_EQ(direction.setKey(0, {}, -7), 0);
  EXPECT_EQ(direction.mode(0), -7);

  // A track without modes ignores them and reports 0.
  KeyVector scale(2, false);
  scale.setKey(0, {1, 1, 1}, 1);
  EXPECT_EQ(scale.mode(0), 0);
  EXPECT_TRUE(scale.modes().empty());
  EXPECT_EQ(scale.bracket(0.5, a, b, f), 0);
}

TEST(KeyVectorTest, GrowsOneKeyAtATimeAndCopiesTight) {
  KeyVector track(2, true);
  track.setKey(0, {0, 0, 0}, 0);
  track.setKey(1, {1, 0, 0}, 1);
  EXPECT_EQ(track.capacity(), 2);
  track.setKey(0.5, {2, 0, 0}, 1);
  EXPECT_EQ(track.capacity(), 3);
  EXPECT_EQ(track.count(), 3);
  EXPECT_EQ(track.mode(1), 1);
  EXPECT_EQ(track.value(2), (Vec3d{1, 0, 0}));
  track.reserve(2);
  EXPECT_EQ(track.capacity(), 3);
  track.reserve(10);
  EXPECT_EQ(track.capacity(), 10);
  EXPECT_EQ(track.value(1), (Vec3d{2, 0, 0}));

  KeyVector copy(track);
  EXPECT_EQ(copy.capacity(), 3);
  EXPECT_EQ(copy.count(), 3);
  EXPECT_TRUE(copy.hasModes());
  EXPECT_EQ(copy.time(1), 0.5);
  EXPECT_EQ(copy.mode(2), 1);

  // Out-of-range insertion positions are ignored.
  copy.insertAt(-1, 0.2, {}, 0);
  copy.insertAt(4, 0.2, {}, 0);
  EXPECT_EQ(copy.count(), 3);
  copy.insertAt(3, 2.0, {5, 5, 5}, 0);
  EXPECT_EQ(copy.count(), 4);
  EXPECT_EQ(copy.value(3), (Vec3d{5, 5, 5}));
}

KeyPosition twoKeyTrack(const Vec3d& first, const Vec3d& last) {
  KeyPosition track(2);
  track.setKey(0, first);
  track.setKey(1, last);
  return track;
}

TEST(KeyPositionTest, FractionAtOnTheSpeedCurve) {
  const double A = kAutomatic;
  struct Case {
    Vec3d first, last;
    double t, expected;
  };
  const Case cases[] = {
      // The default track: constant speed.
      {{0, 1, 1}, {1, 1, 1}, 0.3, 0.3},
      {{0, 1, 1}, {1, 1, 1}, 0.8, 0.8},
      {{0, A, A}, {1, A, A}, 0.3, 0.3},
      // Standing still at both ends.
      {{0, 1, 0}, {1, 0, 1}, 0.5, 0.5},
      {{0, 1, 0}, {1, 0, 1}, 0.25, 0.15625},
      // Leaving automatically, arriving at rest: handles at 2/3 and 1.
      {{0, A, A}, {1, 0, A}, 0.5, 0.75},
      // Leaving from rest, arriving automatically: handles at 0 and 1/3.
      {{0, A, 0}, {1, A, A}, 0.5, 0.25},
      // Twice the mean speed on leaving, at rest on arriving, over a part of the path.
      {{0.2, 1, 2}, {0.8, 0, 1}, 0.5, 0.2 + 0.6 * (0.375 * 2.0 / 3 + 0.375 + 0.125)},
      // Outside the keys and at their times.
      {{0.2, 1, 0}, {0.9, 0, 1}, -0.5, 0.2},
      {{0.2, 1, 0}, {0.9, 0, 1}, 0.0, 0.2},
      {{0.2, 1, 0}, {0.9, 0, 1}, 1.0, 0.9},
      {{0.2, 1, 0}, {0.9, 0, 1}, 1.5, 0.9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first.x << " " << c.first.z << " -> " << c.last.x << " " << c.last.y
                                    << " at " << c.t);
    EXPECT_NEAR(twoKeyTrack(c.first, c.last).fractionAt(c.t), c.expected, 1e-14);
  }
}

TEST(KeyPositionTest, FractionAtUsesTheEnclosingKeys) {
  KeyPosition track = twoKeyTrack({0, 1, 1}, {1, 1, 1});
  track.setKey(0.5, {0.8, 1, 1});
  EXPECT_NEAR(track.fractionAt(0.25), 0.4, 1e-15);
  EXPECT_NEAR(track.fractionAt(0.75), 0.9, 1e-15);
  EXPECT_EQ(track.fractionAt(0.5), 0.8);
}

TEST(KeyPositionTest, SetPositionKeyKeepsThePresentPlace) {
  KeyPosition track = twoKeyTrack({0, 1, 0}, {1, 0, 1});
  double before = track.fractionAt(0.25);
  EXPECT_EQ(track.setPositionKey(0.25, kNotGiven, kNotGiven, kNotGiven), 1);
  ASSERT_EQ(track.count(), 3);
  EXPECT_EQ(track.time(1), 0.25);
  EXPECT_EQ(track.value(1), (Vec3d{before, kAutomatic, kAutomatic}));
  EXPECT_EQ(before, 0.15625);

  // New key with everything given.
  track.setPositionKey(0.75, 0.6, 2, 0.5);
  EXPECT_EQ(track.value(2), (Vec3d{0.6, 2, 0.5}));

  // On an existing key only the given components change.
  EXPECT_EQ(track.setPositionKey(0.75 + 5e-11, kNotGiven, 3, kNotGiven), 1);
  EXPECT_EQ(track.count(), 4);
  EXPECT_EQ(track.value(2), (Vec3d{0.6, 3, 0.5}));
  track.setPositionKey(0.75, 0.7, kNotGiven, kAutomatic);
  EXPECT_EQ(track.value(2), (Vec3d{0.7, 3, kAutomatic}));

  // A copy is a position track with its keys.
  KeyPosition copy(track);
  EXPECT_EQ(copy.capacity(), 4);
  EXPECT_FALSE(copy.hasModes());
  EXPECT_EQ(copy.fractionAt(0.25), track.fractionAt(0.25));
}

}  // namespace
