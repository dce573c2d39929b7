// Path building and growth, sampling of points and tangents, and the arc-length lookup.
#include "motion/bezier.h"
#include "tests/support/vec3dnear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Path along X through the given anchors, each segment's handles at its thirds.
Bezier straightPath(std::initializer_list<double> anchors) {
  const double* x = anchors.begin();
  Bezier path({x[0], 0, 0});
  for (size_t k = 1; k < anchors.size(); ++k) {
    double step = (x[k] - x[k - 1]) / 3;
    path.appendSegment({x[k - 1] + step, 0, 0}, {x[k - 1] + 2 * step, 0, 0}, {x[k], 0, 0});
  }
  return path;
}

// Arc length of segment 0 of path from parameter 0 to u, by fine integration.
double arcLength(const Bezier& path, double u) {
  const int steps = 20000;
  double sum = 0;
  Vec3d previous = path.pointAt(0);
  for (int i = 1; i <= steps; ++i) {
    Vec3d p = path.pointAt(u * i / steps);
    sum += length(p - previous);
    previous = p;
  }
  return sum;
}

TEST(BezierPointTest, TableHoldsBernsteinWeights) {
  EXPECT_EQ(BezierPoint::at(0).weight[0], 1.0);
  EXPECT_EQ(BezierPoint::at(64).weight[3], 1.0);
  const BezierPoint& quarter = BezierPoint::at(16);
  EXPECT_DOUBLE_EQ(quarter.weight[0], 0.421875);
  EXPECT_DOUBLE_EQ(quarter.weight[1], 0.421875);
  EXPECT_DOUBLE_EQ(quarter.weight[2], 0.140625);
  EXPECT_DOUBLE_EQ(quarter.weight[3], 0.015625);
}

TEST(BezierTest, ConstructionStates) {
  Bezier empty;
  EXPECT_EQ(empty.capacity(), 32);
  EXPECT_EQ(empty.segmentCount(), -1);
  EXPECT_FALSE(empty.lengthsValid());
  EXPECT_EQ(empty.points()[0], Vec3d{});
  EXPECT_EQ(empty.points().size(), 98u);
  EXPECT_EQ(empty.lengths().size(), 32u);
  // Sampling an empty path gives defined results.
  EXPECT_EQ(empty.pointAt(0.5), Vec3d{});
  EXPECT_EQ(empty.tangentAt(0.5), Vec3d{});
  EXPECT_EQ(empty.parameterAtDistance(50), 0.0);
  EXPECT_EQ(empty.totalLength(), 0.0);

  Bezier single({1, 2, 3});
  EXPECT_EQ(single.segmentCount(), 0);
  EXPECT_EQ(single.points()[0], (Vec3d{1, 2, 3}));
  EXPECT_EQ(single.points()[1], (Vec3d{1, 2, 3}));
  EXPECT_EQ(single.pointAt(5), (Vec3d{1, 2, 3}));
  EXPECT_EQ(single.tangentAt(0), Vec3d{});
  EXPECT_EQ(single.totalLength(), 0.0);
  EXPECT_EQ(single.parameterAtDistance(50), 0.0);
}

TEST(BezierTest, AppendSegmentOnEmptyPathPlacesOnlyTheAnchor) {
  Bezier path;
  path.appendSegment({9, 9, 9}, {8, 8, 8}, {1, 0, 0});
  EXPECT_EQ(path.segmentCount(), 0);
  EXPECT_EQ(path.points()[0], (Vec3d{1, 0, 0}));
  EXPECT_EQ(path.points()[1], (Vec3d{1, 0, 0}));

  path.appendSegment({2, 0, 0}, {3, 0, 0}, {4, 0, 0});
  EXPECT_EQ(path.segmentCount(), 1);
  EXPECT_EQ(path.points()[1], (Vec3d{2, 0, 0}));
  EXPECT_EQ(path.points()[2], (Vec3d{3, 0, 0}));
  EXPECT_EQ(path.points()[3], (Vec3d{4, 0, 0}));
}

TEST(BezierTest, SmoothAnchorMirrorsItsHandle) {
  Bezier path;
  path.appendSmoothAnchor({0, 0, 0}, {1, 1, 0});
  EXPECT_EQ(path.segmentCount(), 0);
  EXPECT_EQ(path.points()[1], (Vec3d{1, 1, 0}));

  path.appendSmoothAnchor({10, 0, 0}, {12, 3, 0});
  EXPECT_EQ(path.segmentCount(), 1);
  EXPECT_EQ(path.points()[1], (Vec3d{1, 1, 0}));
  EXPECT_EQ(path.points()[2], (Vec3d{8, -3, 0}));
  EXPECT_EQ(path.points()[3], (Vec3d{10, 0, 0}));
  EXPECT_EQ(path.points()[4], (Vec3d{12, 3, 0}));

  // A following segment replaces the last anchor's leaving handle.
  path.appendSegment({11, 5, 0}, {15, 0, 0}, {20, 0, 0});
  EXPECT_EQ(path.points()[4], (Vec3d{11, 5, 0}));
}

TEST(BezierTest, GrowsByDoublingFrom32AndInvalidatesLengths) {
  Bezier path({0, 0, 0});
  for (int k = 1; k <= 32; ++k) path.appendSegment({k * 100.0 - 66, 0, 0}, {k * 100.0 - 33, 0, 0}, {k * 100.0, 0, 0});
  EXPECT_EQ(path.capacity(), 32);
  path.computeLengths();
  EXPECT_TRUE(path.lengthsValid());

  path.appendSegment({3234, 0, 0}, {3267, 0, 0}, {3300, 0, 0});
  EXPECT_EQ(path.segmentCount(), 33);
  EXPECT_EQ(path.capacity(), 64);
  EXPECT_FALSE(path.lengthsValid());
  EXPECT_EQ(path.points().size(), 3u * 64 + 2);
  // The points before the growth survive it.
  EXPECT_EQ(path.points()[3 * 17], (Vec3d{1700, 0, 0}));
  EXPECT_EQ(path.points()[3 * 33], (Vec3d{3300, 0, 0}));
  EXPECT_NEAR(path.totalLength(), 3300, 1e-9);
  EXPECT_TRUE(path.lengthsValid());

  EXPECT_TRUE(path.reserve(65));
  EXPECT_EQ(path.capacity(), 128);
  EXPECT_FALSE(path.lengthsValid());
  EXPECT_TRUE(path.reserve(10));
  EXPECT_EQ(path.capacity(), 128);
  EXPECT_FALSE(path.reserve(Bezier::kMaximumCapacity + 1));
  EXPECT_EQ(path.capacity(), 128);
}

TEST(BezierTest, CopyKeepsPointsLengthsAndState) {
  Bezier path = straightPath({0, 300, 700});
  double total = path.totalLength();
  Bezier copy(path);
  EXPECT_EQ(copy.capacity(), path.capacity());
  EXPECT_EQ(copy.segmentCount(), 2);
  EXPECT_TRUE(copy.lengthsValid());
  EXPECT_EQ(copy.lengths()[1], path.lengths()[1]);
  EXPECT_EQ(copy.points()[6], (Vec3d{700, 0, 0}));
  EXPECT_EQ(copy.totalLength(), total);
}

TEST(BezierTest, SegmentsShorterThan100CountAs100) {
  Bezier path = straightPath({0, 30, 330});
  EXPECT_DOUBLE_EQ(path.segmentLength(0), 100.0);
  EXPECT_NEAR(path.segmentLength(1), 300.0, 1e-9);
  EXPECT_EQ(path.segmentLength(2), 0.0);
  EXPECT_EQ(path.segmentLength(-1), 0.0);
  EXPECT_NEAR(path.totalLength(), 400.0, 1e-9);

  // Inside the 30 real units the parameter grows in proportion.
  for (double s : {0.5, 7.5, 15.0, 29.0}) EXPECT_NEAR(path.parameterAtDistance(s), s / 30, 1e-12) << s;
  // The rest of the 100 units waits at the segment's end.
  for (double s : {30.5, 50.0, 99.9}) EXPECT_EQ(path.parameterAtDistance(s), 1.0) << s;
  // The next segment starts at distance 100.
  EXPECT_EQ(path.parameterAtDistance(100.0), 1.0);
  EXPECT_NEAR(path.parameterAtDistance(250.0), 1.5, 1e-12);
}

TEST(BezierTest, PathsFarOutMeasureFiniteLengths) {
  // Squares of these coordinates overflow; the paths' lengths do not. A path
  // too long for a double is held at the longest one, and its distances stay
  // on the path.
  constexpr double kMax = std::numeric_limits<double>::max();
  struct Case {
    std::initializer_list<double> anchors;
    double total;
    double quarter;  // the parameter a quarter of the total along
  } cases[] = {
      {{0, 3e200}, 3e200, 0.25},
      {{-1e200, 1e200, -1e200}, 4e200, 0.5},
      {{-8e307, 8e307}, 1.6e308, 0.25},
      {{-8e307, 8e307, -8e307}, kMax, kMax / 4 / 1.6e308},
  };
  for (const Case& c : cases) {
    Bezier path = straightPath(c.anchors);
    const double total = path.totalLength();
    EXPECT_NEAR(total / c.total, 1.0, 1e-9) << *c.anchors.begin();
    for (int32_t k = 0; k < path.segmentCount(); ++k) EXPECT_TRUE(std::isfinite(path.segmentLength(k)));
    EXPECT_NEAR(path.parameterAtDistance(total / 4), c.quarter, 1e-6);
    if (c.total != kMax) {
      EXPECT_EQ(path.parameterAtDistance(total), path.segmentCount());
    }
  }
}

TEST(BezierTest, CoincidentSegmentMeasures100AndWaitsAtItsEnd) {
  Bezier path({5, 5, 5});
  path.appendSegment({5, 5, 5}, {5, 5, 5}, {5, 5, 5});
  EXPECT_EQ(path.totalLength(), 100.0);
  EXPECT_EQ(path.parameterAtDistance(0.0), 0.0);
  for (double s : {1e-9, 1.0, 50.0, 99.99}) EXPECT_EQ(path.parameterAtDistance(s), 1.0) << s;
}

TEST(BezierTest, ParameterAtDistanceFollowsArcLength) {
  Bezier path({0, 0, 0});
  path.appendSegment({0, 600, 0}, {1000, 600, 0}, {1000, 0, 0});  // an arch
  path.appendSegment({1000, -100, 0}, {1200, -100, 0}, {1500, 0, 0});
  double total = path.totalLength();
  double first = path.lengths()[0];
  ASSERT_GT(first, 100.0);
  ASSERT_GT(path.lengths()[1], 100.0);

  EXPECT_EQ(path.parameterAtDistance(total), 2.0);
  EXPECT_EQ(path.parameterAtDistance(total + 1), 2.0);
  EXPECT_EQ(path.parameterAtDistance(0.0), 0.0);
  EXPECT_EQ(path.parameterAtDistance(-5.0), 0.0);

  double u = path.parameterAtDistance(first / 2);
  EXPECT_GT(u, 0.0);
  EXPECT_LT(u, 1.0);
  // Symmetric arch: half the length is reached at its middle.
  EXPECT_NEAR(u, 0.5, 1e-7);
  EXPECT_NEAR(arcLength(path, u), first / 2, first * 1e-4);
  double quarter = path.parameterAtDistance(first / 4);
  EXPECT_NEAR(arcLength(path, quarter), first / 4, first * 1e-4);
}

TEST(BezierTest, PointAtClampsAndHitsAnchors) {
  Bezier path({0, 0, 0});
  path.appendSegment({1, 1, 0}, {2, 1, 0}, {3, 0, 0});
  path.appendSegment({4, -1, 0}, {5, -1, 0}, {6, 0, 0});
  path.appendSegment({7, 2, 0}, {8, 2, 0}, {9, 5, 0});
  EXPECT_EQ(path.pointAt(2.0), (Vec3d{6, 0, 0}));
  EXPECT_EQ(path.pointAt(-1.0), (Vec3d{0, 0, 0}));
  EXPECT_EQ(path.pointAt(7.0), (Vec3d{9, 5, 0}));
  EXPECT_EQ(path.pointAt(3.0), (Vec3d{9, 5, 0}));
  EXPECT_EQ(path.pointAt(std::nan("")), (Vec3d{0, 0, 0}));
  // Midpoint of segment 0: (P0 + 3 P1 + 3 P2 + P3) / 8.
  expectNear(path.pointAt(0.5), {1.5, 0.75, 0});
}

TEST(BezierTest, TangentAtEdgeCases) {
  Bezier path({0, 0, 0});
  path.appendSegment({0, 0, 0}, {4, 2, 0}, {6, 0, 0});   // first handle on its anchor
  path.appendSegment({8, -2, 0}, {12, 0, 0}, {12, 0, 0});  // last handle on its anchor

  // At the start the coinciding handle is skipped.
  EXPECT_EQ(path.tangentAt(0), (Vec3d{12, 6, 0}));
  EXPECT_EQ(path.tangentAt(-3), (Vec3d{12, 6, 0}));
  // At the end likewise, toward the last anchor from the leaving handle of A1.
  EXPECT_EQ(path.tangentAt(2), (Vec3d{12, 6, 0}));
  EXPECT_EQ(path.tangentAt(9), (Vec3d{12, 6, 0}));
  // At an interior anchor the derivative of the next segment.
  EXPECT_EQ(path.tangentAt(1), (Vec3d{6, -6, 0}));

  // Inside a segment, the derivative.
  for (double u : {0.25, 0.5, 1.7}) {
    double h = 1e-6;
    Vec3d numeric = (path.pointAt(u + h) - path.pointAt(u - h)) / (2 * h);
    expectNear(path.tangentAt(u), numeric, 1e-5);
  }

  Bezier plain({0, 0, 0});
  plain.appendSegment({1, 0, 0}, {2, 1, 0}, {3, 1, 0});
  EXPECT_EQ(plain.tangentAt(0), (Vec3d{3, 0, 0}));
  EXPECT_EQ(plain.tangentAt(1), (Vec3d{3, 0, 0}));
}

}  // namespace
