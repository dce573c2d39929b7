// Pose parameter key tracks: replacing and inserting by time, bracketing, growth, copies.
#include "motion/keyparameter.h"

#include <gtest/gtest.h>

#include "tests/support/pose.h"

namespace {

// Checks a track of poses kept in order of time: storing keys, finding the pair around a time, and
// copying. setKey replaces a key whose time is within a small tolerance and otherwise inserts,
// growing the track when it is full; setValue and setValueAt change only keys that exist. The
// return values differ in sense: setKey gives 1 for an inserted key and 0 for a replaced one,
// while setValue gives 1 for a replaced key and 0 when there is none.
TEST(KeyParameterTest, SetKeyReplacesWithinToleranceAndKeepsOrder) {
  KeyParameter track(2);
  EXPECT_EQ(track.capacity(), 2);
  EXPECT_EQ(track.setKey(0, pose(0, {{0, 0, 0}})), 1);
  EXPECT_EQ(track.setKey(1, pose(0, {{1, 0, 0}})), 1);
  // 5e-11 is within the tolerance, so the pose is replaced but the key keeps its time of 1.0. The
  // 2e-10 used further down is outside it and makes a new key.
  EXPECT_EQ(track.setKey(1 - 5e-11, pose(1, {{2, 0, 0}})), 0);
  EXPECT_EQ(track.count(), 2);
  EXPECT_EQ(track.value(1).entryOrZero(0), (Vec3d{2, 0, 0}));
  EXPECT_EQ(track.value(1).positionCount, 1);
  EXPECT_EQ(track.time(1), 1.0);

  EXPECT_EQ(track.setKey(1 - 2e-10, pose(0, {{3, 0, 0}, {4, 0, 0}})), 1);
  EXPECT_EQ(track.capacity(), 3);
  ASSERT_EQ(track.count(), 3);
  EXPECT_EQ(track.value(1).count, 2);
  EXPECT_EQ(track.value(2).entryOrZero(0), (Vec3d{2, 0, 0}));
  EXPECT_EQ(track.findKey(1 - 2e-10), 1);
  EXPECT_EQ(track.findKey(0.5), -1);

  EXPECT_EQ(track.setValue(0.5, pose(0, {})), 0);
  EXPECT_EQ(track.setValue(0, pose(0, {{9, 9, 9}})), 1);
  EXPECT_EQ(track.value(0).entryOrZero(0), (Vec3d{9, 9, 9}));
}

TEST(KeyParameterTest, InsertingOneOfItsOwnKeysSurvivesTheGrowth) {
  KeyParameter track(2);
  track.setKey(0, pose(1, {{1, 2, 3}, {4, 5, 6}}));
  track.setKey(1, pose(0, {{7, 8, 9}}));
  // The source slot moves while the track grows and shifts.
  track.setKey(0.5, track.value(0));
  // Slot 1 now holds the copy at 0.5, so this key gets the first pose too.
  track.setKey(-1, track.value(1));
  ASSERT_EQ(track.count(), 4);
  EXPECT_EQ(track.value(2).count, 2);
  EXPECT_EQ(track.value(2).entryOrZero(1), (Vec3d{4, 5, 6}));
  EXPECT_EQ(track.value(0).entryOrZero(0), (Vec3d{1, 2, 3}));
  EXPECT_EQ(track.time(0), -1.0);
}

TEST(KeyParameterTest, Bracket) {
  KeyParameter track(2);
  track.setKey(0.2, pose(0, {{1, 0, 0}}));
  track.setKey(0.6, pose(0, {{2, 0, 0}}));
  track.setKey(1.0, pose(0, {{3, 0, 0}}));
  struct Case {
    double t;
    double first, second, fraction;
  };
  // At 0.3 the fraction is (0.3 - 0.2) / (0.6 - 0.2) = 0.25. A time on the inner key 0.6 starts
  // the pair there with fraction 0; at or beyond either end both results are the same key.
  const Case cases[] = {
      {0.0, 1, 1, 0}, {0.2, 1, 1, 0}, {0.3, 1, 2, 0.25}, {0.6, 2, 3, 0}, {0.9, 2, 3, 0.75}, {1.0, 3, 3, 0}, {2.0, 3, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const MechanicParameter* first = nullptr;
    const MechanicParameter* second = nullptr;
    double fraction = -1;
    ASSERT_TRUE(track.bracket(c.t, first, second, fraction));
    EXPECT_EQ(first->entryOrZero(0).x, c.first);
    EXPECT_EQ(second->entryOrZero(0).x, c.second);
    EXPECT_NEAR(fraction, c.fraction, 1e-15);
  }

  KeyParameter empty(0);
  const MechanicParameter* first = nullptr;
  const MechanicParameter* second = nullptr;
  double fraction = 0.5;
  // Without keys the call fails and leaves its outputs as they were.
  EXPECT_FALSE(empty.bracket(0.5, first, second, fraction));
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(fraction, 0.5);
}

TEST(KeyParameterTest, CopyHasRoomForItsKeysOnly) {
  KeyParameter track(8);
  track.setKey(0, pose(2, {{1, 1, 1}, {2, 2, 2}}));
  track.setKey(1, pose(0, {}));
  KeyParameter copy(track);
  EXPECT_EQ(copy.capacity(), 2);
  ASSERT_EQ(copy.count(), 2);
  EXPECT_EQ(copy.value(0).count, 2);
  EXPECT_EQ(copy.value(0).positionCount, 2);
  EXPECT_EQ(copy.value(0).entryOrZero(1), (Vec3d{2, 2, 2}));
  EXPECT_EQ(copy.time(1), 1.0);

  copy.setValueAt(0, pose(0, {{5, 5, 5}}));
  copy.setValueAt(7, pose(0, {{6, 6, 6}}));  // no such key: ignored
  EXPECT_EQ(copy.value(0).count, 1);
  // Replacing a pose in the copy leaves the track's own pose with its two entries.
  EXPECT_EQ(track.value(0).count, 2);
}

}  // namespace
