// The sampler of a motion's data: bit for bit the values MotionData::evaluate
// gives, over motions with every kind of key, path and damaged pose.
#include "motion/motionsampler.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/pose.h"

namespace {

// A winding path of n segments, with a segment whose points coincide when asked.
Bezier windingPath(int n, bool withPointSegment) {
  // The path starts as a single point and each segment adds two handles and an end anchor, so the
  // anchors sit at indices 0, 3, 6 and so on, and points()[3 * n] is the last one.
  Bezier path(Vec3d{0, 0, 0});
  for (int k = 1; k <= n; ++k) {
    // For k = 1 the anchor is about (1000, 252.4, -83.2), with its two handles at x = 300 and x =
    // 700. Sine and cosine bend the path in y and z, so no segment is straight.
    Vec3d anchor{1000.0 * k, 300.0 * std::sin(k), 200.0 * std::cos(2.0 * k)};
    path.appendSegment(anchor + Vec3d{-700, 400, 0}, anchor + Vec3d{-300, -250, 90}, anchor);
  }
  if (withPointSegment) {
    Vec3d end = path.points()[3 * n];
    path.appendSegment(end, end, end);
  }
  return path;
}

// Bits of a double, so that -0.0 and 0.0 and the NaNs tell apart.
std::string bits(const Vec3d& v) {
  // Comparing the doubles themselves would call -0.0 and 0.0 equal and a NaN unequal to itself.
  // Each bit pattern is written as an integer, so equal text means equal bits.
  return std::to_string(std::bit_cast<std::uint64_t>(v.x)) + " " + std::to_string(std::bit_cast<std::uint64_t>(v.y)) +
         " " + std::to_string(std::bit_cast<std::uint64_t>(v.z));
}

std::string bits(const MechanicParameter& p) {
  std::string text = std::to_string(p.count) + " " + std::to_string(p.positionCount) + " " +
                     std::to_string(p.rotationCount);
  // The loop is bounded by count alone. positionCount and rotationCount are printed but never
  // index the entries, so a pose whose counts disagree is still read only up to count.
  for (int i = 0; i < p.count; ++i) text += " | " + bits(p.entries[i]);
  return text;
}

struct Case {
  const char* name;
  // Runs on a freshly built MotionData, before the copy and the sampler are made from it.
  std::function<void(MotionData&)> keys;
  int segments = 3;
  bool pointSegment = false;
};

TEST(MotionSamplerTest, GivesTheValuesOfEvaluateToTheBit) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"default tracks", [](MotionData&) {}},
      {"a path with a point segment", [](MotionData&) {}, 2, true},
      {"speed keys of every form",
       [](MotionData& d) {
         // The four keys pair automatic and given speeds every way round: automatic then given,
         // given then automatic, both given, both automatic.
         d.positionTrack().setPositionKey(0.25, 0.4, kAutomatic, 2.0);
         d.positionTrack().setPositionKey(0.5, 0.45, 0.5, kAutomatic);
         d.positionTrack().setPositionKey(0.75, 0.9, 1.5, 0.25);
         d.positionTrack().setPositionKey(0.8, 0.95, kAutomatic, kAutomatic);
       }},
      {"forward and fixed directions, scale keys",
       [](MotionData& d) {
         d.directionTrack().setKey(0.3, {0.2, -0.4, 1.0}, MotionData::kForward);
         d.directionTrack().setKey(0.6, {0.0, 0.5, -2.5}, MotionData::kFixed);
         d.directionTrack().setKey(0.9, {-0.0, 0.0, 3.1}, MotionData::kFixed);
         // Comes after the three direction keys, the first of them a forward one, and before the
         // copy and the sampler are made, so both work from the propagated values.
         d.propagateDirections();
         d.scaleTrack().setKey(0.4, {2.0, 0.5, -1.0});
         d.scaleTrack().setKey(0.7, {-0.0, 3.0, 1.0});
       }},
      {"pose keys with shared, missing, NaN and damaged entries",
       [nan](MotionData& d) {
         // The keys hold 4, 4, 3, 2 and 2 entries, so between 0.2 and 0.5 the fourth entry exists
         // on one side only. The first two entries of the first two keys are identical.
         KeyParameter& track = d.parameterTrack();
         track.setKey(0.0, pose(1, {{10, 20, 30}, {0, 0, 1}, {0.5, 0, 0}, {0, 0, 0}}));
         track.setKey(0.2, pose(1, {{10, 20, 30}, {0, 0, 1}, {-0.5, 0.2, 0}, {0, nan, 0}}));
         track.setKey(0.5, pose(2, {{1, 2, 3}, {4, 5, 6}, {1.0, 1.0, 1.0}}));
         MechanicParameter damaged = pose(1, {{-0.0, 0, 0}, {0.3, 0.3, 0.3}});
         damaged.positionCount = 3;  // more positions promised than entries held
         damaged.rotationCount = -1;
         track.setKey(0.7, damaged);
         track.setKey(1.0, pose(0, {{0.1, 0.2, 0.3}, {0, 0, -3}}));
       }},
      {"rolls about the forward axis, in directions and poses",
       [nan](MotionData& d) {
         // The first two keys differ only in x, the roll, so the forward axis stays put between
         // them. The keys at 0.6 and 0.75 do the same from 0.4 to -0.4, with zeros of differing
         // sign in y.
         d.directionTrack().setKey(0.2, {0.7, 0.3, -1.2}, MotionData::kFixed);
         d.directionTrack().setKey(0.5, {-2.0, 0.3, -1.2}, MotionData::kFixed);
         d.directionTrack().setKey(0.6, {0.4, -0.0, 0.0}, MotionData::kFixed);
         d.directionTrack().setKey(0.75, {-0.4, 0.0, 0.0}, MotionData::kFixed);
         KeyParameter& track = d.parameterTrack();
         track.setKey(0.0, pose(0, {{1.0472, 0, 0}, {0, 0, 0}, {nan, 0, 0}, {0.5, 0.2, 0.1}}));
         track.setKey(0.25, pose(0, {{-1.0472, 0, 0}, {3.0, 0, 0}, {1.0, 0, 0}, {-1.0, 0.2, 0.1}}));
         track.setKey(0.3, pose(0, {{1.0472, -0.0, 0}, {3.0, 0, 0}, {1.0, 0, 0}, {-1.0, 0.2, 0.1}}));
       }},
      {"keys that leave the ends uncovered",
       [](MotionData& d) {
         // Default keys at 0 and 1 moved inside: before and after them, one key twice.
         d.scaleTrack().insertAt(0, 0.1, {3, 3, 3});
         d.directionTrack().setKey(0.05, {0.1, 0.1, 0.1}, MotionData::kFixed);
         d.parameterTrack().setKey(0.5, pose(0, {{1, 0, 0}}));
       }},
      {"lengths measured before points moved",
       [](MotionData& d) {
         // Asking for the length first makes the path measure itself before a point changes. Index
         // 4 is the first handle of the second segment, so the anchors at 3 and 6 stay where they
         // were.
         d.path().totalLength();
         d.path().points()[4] = d.path().points()[4] + Vec3d{500, 500, 500};
       }},
  };

  // Times outside 0 to 1, zeros of both signs and a NaN belong to the comparison too. 1.0 - 1e-16
  // rounds to the largest double below 1.
  std::vector<double> times = {-1.0, -0.0, 0.0, 1e-300, 1e-12, 1.0, 1.5, nan, 1.0 - 1e-16};
  // 997 is prime, so none of these steps strictly between 0 and 1 lands on a key time such as
  // 0.25. The loop below adds the key times themselves and their nearest neighbours.
  for (int i = 0; i <= 997; ++i) times.push_back(i / 997.0);
  for (double key : {0.2, 0.25, 0.3, 0.5, 0.6, 0.7, 0.75}) {
    times.push_back(key);
    times.push_back(std::nextafter(key, 0.0));
    times.push_back(std::nextafter(key, 1.0));
    times.push_back(key + 0.5e-10);
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MotionData data(windingPath(c.segments, c.pointSegment));
    c.keys(data);
    // The copy and the sampler are both made after the keys are set, and data is not changed
    // afterwards; a key added later could reach one side and not the other.
    MotionData evaluated(data);
    MotionSampler sampler(data);
    // Kept across all times of a case, so anything left in it by an earlier time would show up as
    // a difference. The result is read through the returned pointer, not from blend.
    MechanicParameter blend;
    for (double t : times) {
      SCOPED_TRACE(t);
      Vec3d position, rotation, scale;
      MechanicParameter parameter;
      evaluated.evaluate(t, position, rotation, scale, parameter);
      Vec3d sampledPosition, sampledRotation, sampledScale;
      sampler.transformAt(t, sampledPosition, sampledRotation, sampledScale);
      ASSERT_EQ(bits(sampledPosition), bits(position));
      ASSERT_EQ(bits(sampledRotation), bits(rotation));
      ASSERT_EQ(bits(sampledScale), bits(scale));
      const MechanicParameter* sampled = sampler.parameterAt(t, blend);
      ASSERT_NE(sampled, nullptr);
      ASSERT_EQ(bits(*sampled), bits(parameter));
    }
  }
}

}  // namespace
