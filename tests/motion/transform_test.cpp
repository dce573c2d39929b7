// Transform construction, composition, inversion, angle conversion and rotation helpers.
#include "motion/transform.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// The tolerance is absolute and applies to each component, so it does not grow with the size of
// the values. A NaN in either vector fails the check.
void expectVecNear(const Vec3d& actual, const Vec3d& expected, double tolerance = 1e-12) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Rows 0 to 2 are the images of the X, Y and Z axes and row 3 is the translation; all four are
// held to the same absolute tolerance.
void expectTransformNear(const Transform& actual, const Transform& expected, double tolerance = 1e-12) {
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    expectVecNear(actual.row[i], expected.row[i], tolerance);
  }
}

TEST(VectorTest, ArithmeticAndProducts) {
  Vec3d a{1, 2, 3};
  Vec3d b{4, -5, 6};
  // Exact equality is sound here because the inputs and results are small integers and halves,
  // which a double holds without rounding.
  EXPECT_EQ(Vec3d{}, (Vec3d{0, 0, 0}));
  EXPECT_EQ(a + b, (Vec3d{5, -3, 9}));
  EXPECT_EQ(a - b, (Vec3d{-3, 7, -3}));
  EXPECT_EQ(2.0 * a, (Vec3d{2, 4, 6}));
  EXPECT_EQ(a / 2.0, (Vec3d{0.5, 1, 1.5}));
  EXPECT_DOUBLE_EQ(dot(a, b), 12.0);
  EXPECT_EQ(cross(Vec3d{1, 0, 0}, Vec3d{0, 1, 0}), (Vec3d{0, 0, 1}));
  // Worked out: x = 2*6 - 3*(-5) = 27, y = 3*4 - 1*6 = 6, z = 1*(-5) - 2*4 = -13. Swapping the
  // arguments would flip all three signs.
  EXPECT_EQ(cross(a, b), (Vec3d{27, 6, -13}));
  EXPECT_DOUBLE_EQ(length(Vec3d{3, 4, 12}), 13.0);
  EXPECT_EQ(a[0], 1.0);
  EXPECT_EQ(a[2], 3.0);
}

TEST(TransformTest, ConstructionFlagAndBasicBuilders) {
  // The flag chooses between all zeros and the identity. Transform(false) is therefore singular,
  // not a neutral element for compose.
  Transform zero(false);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(zero.row[i], Vec3d{});
  Transform one(true);
  EXPECT_EQ(one.row[0], (Vec3d{1, 0, 0}));
  EXPECT_EQ(one.row[1], (Vec3d{0, 1, 0}));
  EXPECT_EQ(one.row[2], (Vec3d{0, 0, 1}));
  EXPECT_EQ(one.row[3], Vec3d{});

  EXPECT_EQ(translation({1, 2, 3}).row[3], (Vec3d{1, 2, 3}));
  EXPECT_EQ(translation({1, 2, 3}).row[0], (Vec3d{1, 0, 0}));
  Transform s = scaling({2, 3, 4});
  EXPECT_EQ(s.row[0], (Vec3d{2, 0, 0}));
  EXPECT_EQ(s.row[1], (Vec3d{0, 3, 0}));
  EXPECT_EQ(s.row[2], (Vec3d{0, 0, 4}));
  EXPECT_DOUBLE_EQ(determinant(s), 24.0);
}

TEST(TransformTest, RotationsTurnCounterClockwiseAboutTheirAxis) {
  double a = 0.3;
  // The turns run in a cycle: about Z from X toward Y, about X from Y toward Z, about Y from Z
  // toward X. That is why the sine for Y lands in x with a plus sign.
  expectVecNear(applyToVector(rotationZ(a), {1, 0, 0}), {std::cos(a), std::sin(a), 0});
  expectVecNear(applyToVector(rotationX(a), {0, 1, 0}), {0, std::cos(a), std::sin(a)});
  expectVecNear(applyToVector(rotationY(a), {0, 0, 1}), {std::sin(a), 0, std::cos(a)});
  EXPECT_NEAR(determinant(rotationY(a)), 1.0, 1e-15);
}

TEST(TransformTest, ComposeAppliesSecondArgumentFirst) {
  // With a quarter turn and a move by 10, (1, 0, 0) turns to (0, 1, 0) and moves to (10, 1, 0). In
  // the other order it moves to (11, 0, 0) and turns to (0, 11, 0), so a swapped order cannot
  // pass.
  Transform turn = rotationZ(kPi / 2);
  Transform move = translation({10, 0, 0});
  // Turn first, then move.
  expectVecNear(applyToPoint(compose(move, turn), {1, 0, 0}), {10, 1, 0});
  // Move first, then turn.
  expectVecNear(applyToPoint(compose(turn, move), {1, 0, 0}), {0, 11, 0});
  // Directions ignore the translation.
  expectVecNear(applyToVector(compose(move, turn), {1, 0, 0}), {0, 1, 0});
}

TEST(TransformTest, InverseOfSingularIsIdentity) {
  // The second entry has a row that is twice another, the last a zero row. The scaling is
  // invertible on paper, but its determinant 1e-3 * 1e-3 * 10 is small enough to count as
  // singular.
  const Transform singular[] = {
      Transform(false),
      Transform({1, 2, 3}, {2, 4, 6}, {0, 0, 1}, {5, 6, 7}),
      scaling({1e-3, 1e-3, 10}),  // determinant 1e-5, below the threshold
      Transform({1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 1, 1}),
  };
  // The whole transform is compared, so the translations (5, 6, 7) and (1, 1, 1) must be dropped
  // as well. A caller cannot tell this result from the inverse of a true identity.
  for (const Transform& m : singular) EXPECT_EQ(inverse(m), Transform(true));
}

TEST(TransformTest, InverseOfRotationIsItsTranspose) {
  // The axes of a rotation are unit vectors at right angles, so swapping rows and columns inverts
  // it.
  Transform r = fromEulerAngles({0.4, -0.7, 2.1});
  Transform inv = inverse(r);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(inv.at(i, j), r.at(j, i), 1e-15);
  // Zero translation stays exactly zero.
  EXPECT_EQ(inv.row[3], Vec3d{});
}

TEST(TransformTest, InverseUndoesAffineTransform) {
  // Rotates first, then scales, then moves. The uneven scale means that a transposed matrix would
  // not do as inverse; the determinant is 2 * 0.5 * 3 = 3, far from singular.
  Transform m = compose(translation({3, -4, 5}), compose(scaling({2, 0.5, 3}), fromEulerAngles({1, 0.2, -0.5})));
  Transform inv = inverse(m);
  expectTransformNear(compose(inv, m), Transform(true), 1e-12);
  expectTransformNear(compose(m, inv), Transform(true), 1e-12);
  expectVecNear(applyToPoint(inv, applyToPoint(m, {7, 8, 9})), {7, 8, 9}, 1e-12);
}

TEST(TransformTest, EulerAnglesRoundTrip) {
  // The middle angle stays within a quarter turn of zero and the outer two within half a turn.
  // Beyond that, another triple describes the same rotation and the angles would not come back as
  // given.
  const Vec3d triples[] = {
      {0, 0, 0},       {0.1, 0.2, 0.3},  {-1, 0.5, 2},    {kPi, 0.3, -0.4},        {3, -1.2, kPi},
      {-3, 1.5, -2.9}, {0.7, -1.56, 0.2}, {0, 0, kPi / 2}, {2.5, 1.566, -1.1}, {-0.2, -0.9, 3.1},
  };
  for (const Vec3d& r : triples) {
    SCOPED_TRACE(testing::Message() << r.x << " " << r.y << " " << r.z);
    // Guards the precondition of the round trip: the pitch must not count as vertical. The closest
    // is 1.566, whose squared cosine is about 2.3e-5; a threshold raised above that stops the test
    // here instead of showing up as wrong angles.
    ASSERT_GT(std::cos(r.y) * std::cos(r.y), kVanishing);
    expectVecNear(eulerAngles(fromEulerAngles(r)), r, 1e-9);
  }
}

TEST(TransformTest, EulerAnglesAtTheVerticalPutAllTurnIntoZ) {
  // With the pitch at a quarter turn, the X and Z turns act about the same line and only their
  // combination is defined. The result settles this by giving X exactly 0.
  Vec3d up = eulerAngles(rotationY(kPi / 2));
  EXPECT_EQ(up.x, 0.0);
  EXPECT_EQ(up.y, 1.5707963267948966);
  EXPECT_EQ(up.z, 0.0);

  Vec3d down = eulerAngles(rotationY(-kPi / 2));
  EXPECT_EQ(down.x, 0.0);
  EXPECT_EQ(down.y, -1.5707963267948966);
  EXPECT_EQ(down.z, 0.0);

  // A turn about Z on top of the vertical pitch survives; the rebuilt rotation matches.
  Transform m = fromEulerAngles({0, kPi / 2, 0.3});
  Vec3d angles = eulerAngles(m);
  EXPECT_EQ(angles.x, 0.0);
  EXPECT_NEAR(angles.z, 0.3, 1e-12);
  // Comparing the rebuilt matrix matters more than the angles here, since many triples describe
  // the same rotation at the vertical.
  expectTransformNear(fromEulerAngles(angles), m, 1e-12);
}

// The geometry answers these at once instead of asking the library: the
// library must give them too, to the bit, or every angle written would change.
TEST(TransformTest, TheLibraryGivesTheTrigonometryTakenAsExact) {
  auto bitsOf = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  const double inf = std::numeric_limits<double>::infinity();
  const double tiniest = std::numeric_limits<double>::denorm_min();
  // volatile forces the value to be read at run time, so the calls go to the library and are not
  // worked out while compiling.
  for (volatile double zero : {0.0, -0.0}) {
    SCOPED_TRACE(zero);
    EXPECT_EQ(bitsOf(std::cos(zero)), bitsOf(1.0));
    // Sine, arcsine and, below, atan2 with a positive second argument must hand back the zero with
    // its sign; cosine gives 1 for either zero.
    EXPECT_EQ(bitsOf(std::sin(zero)), bitsOf(zero));
    EXPECT_EQ(bitsOf(std::asin(zero)), bitsOf(zero));
    for (volatile double x : {tiniest, 1e-300, kVanishing, 0.5, 1.0, 3.0, 1e300, inf}) {
      SCOPED_TRACE(x);
      EXPECT_EQ(bitsOf(std::atan2(zero, x)), bitsOf(zero));
    }
  }
}

TEST(TransformTest, TurnsByNoAngleAreKnownInAdvance) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Equal vectors, vectors that differ only in the sign of a zero, and a vanishing p are known not
  // to turn. Opposite vectors do turn, and a NaN must count as turning because nothing can be
  // known of it in advance.
  const struct {
    Vec3d p, q;
    bool turns;  // for some positive fraction
  } pairs[] = {
      {{1, 0, 0}, {1, 0, 0}, false},   {{0.3, -0.0, 0.9}, {0.3, 0.0, 0.9}, false},
      {{0, 0, 0}, {0, 1, 0}, false},   {{2, 0, 0}, {0, 5, 0}, true},
      {{1, 0, 0}, {-1, 0, 0}, true},   {{1, nan, 0}, {1, 0, 0}, true},
  };
  auto bits = [](const Vec3d& v) {
    return std::to_string(std::bit_cast<std::uint64_t>(v.x)) + " " + std::to_string(std::bit_cast<std::uint64_t>(v.y)) +
           " " + std::to_string(std::bit_cast<std::uint64_t>(v.z));
  };
  for (const auto& pair : pairs) {
    SCOPED_TRACE(testing::Message() << pair.p.x << " " << pair.p.y << " " << pair.p.z);
    Turn turn(pair.p, pair.q);
    EXPECT_EQ(turn.unturnedAt(0.5), !pair.turns);
    // Besides plain fractions these include both zeros, a subnormal number, a backward turn and a
    // NaN.
    for (double f : {0.0, -0.0, 1e-320, 0.5, 1.0, -0.25, nan}) {
      SCOPED_TRACE(f);
      // The check runs one way only. unturnedAt may say no for a turn that ends up changing
      // nothing, but when it says yes, at must give the bits of unturned().
      if (turn.unturnedAt(f)) {
        EXPECT_EQ(bits(turn.at(f)), bits(turn.unturned()));
      }
    }
  }
}

TEST(TransformTest, FromDirectionBuildsFrames) {
  struct Case {
    Vec3d direction, up;
    Transform expected;
  };
  // Row 0 is the unit direction, row 1 the side axis, row 2 the up axis. For (0, 2, 0) with up Z,
  // up cross direction gives the side (-1, 0, 0). The last direction is about 1.56e-5 long, while
  // its cross products with Z and X measure only 1e-5 and 1.2e-5.
  const Case cases[] = {
      {{1, 0, 0}, {0, 0, 1}, Transform(true)},
      {{0, 2, 0}, {0, 0, 1}, Transform({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {})},
      // Up along the direction and so is world Z: world X serves.
      {{0, 0, 5}, {0, 0, 1}, Transform({0, 0, 1}, {0, -1, 0}, {1, 0, 0}, {})},
      // Up along the direction: world Z serves.
      {{3, 0, 0}, {6, 0, 0}, Transform(true)},
      {{0, 0, 0}, {0, 0, 1}, Transform(true)},
      {{kVanishing, 0, 0}, {0, 0, 1}, Transform(true)},
      // Long enough, but too short for either cross product to count.
      {{1e-5, 0, 1.2e-5}, {0, 0, 1}, Transform(true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.direction.x << " " << c.direction.y << " " << c.direction.z);
    expectTransformNear(fromDirection(c.direction, c.up), c.expected);
  }
}

TEST(TransformTest, FromDirectionIsOrthonormalAndKeepsUpNear) {
  Vec3d direction{3, -2, 1.5};
  Transform f = fromDirection(direction, {0, 0, 1});
  expectVecNear(f.row[0], direction / length(direction));
  EXPECT_NEAR(dot(f.row[0], f.row[1]), 0, 1e-15);
  EXPECT_NEAR(dot(f.row[1], f.row[2]), 0, 1e-15);
  EXPECT_NEAR(length(f.row[2]), 1, 1e-15);
  // Orthogonal unit rows alone would also fit a mirrored frame, with determinant -1; this rules it
  // out.
  EXPECT_NEAR(determinant(f), 1, 1e-15);
  // Perpendicularity leaves the sign of the up axis open, so its upward side is checked
  // separately.
  EXPECT_GT(f.row[2].z, 0);
  // The side axis is horizontal: Z lies in the plane of the direction and world Z.
  EXPECT_NEAR(f.row[1].z, 0, 1e-15);
}

TEST(TransformTest, TurnToward) {
  struct Case {
    Vec3d p, q;
    double f;
    Vec3d expected;
  };
  // Half of the quarter turn from (2, 0, 0) toward (0, 5, 0) gives 2 * (cos 45°, sin 45°), that is
  // (r, r, 0). The result keeps the length of p; the length of q plays no part.
  const double r = std::sqrt(2.0);
  const Case cases[] = {
      {{1, 0, 0}, {-1, 0, 0}, 0.5, {0, 1, 0}},  // opposite: axis p x Y
      {{0, 1, 0}, {0, -1, 0}, 0.5, {1, 0, 0}},  // opposite along Y: axis p x X
      {{2, 0, 0}, {0, 5, 0}, 0.5, {r, r, 0}},
      {{2, 0, 0}, {0, 5, 0}, 0.0, {2, 0, 0}},
      {{2, 0, 0}, {0, 5, 0}, 1.0, {0, 2, 0}},
      {{1, 0, 0}, {3, 0, 0}, 0.5, {1, 0, 0}},   // parallel: no turn
      {{0, 0, 0}, {0, 1, 0}, 0.5, {0, 0, 0}},   // vanishing p
      {{1, 2, 3}, {0, 0, 0}, 0.5, {1, 2, 3}},   // vanishing q
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << " " << c.p.y << " " << c.p.z << " f " << c.f);
    expectVecNear(turnToward(c.p, c.q, c.f), c.expected);
  }
}

TEST(TransformTest, RotationBetween) {
  Vec3d a{1, 2, -1};
  Vec3d b{-3, 0.5, 2};
  // The matrix carries the direction of a onto that of b without stretching, hence the unit
  // vectors below. A pure turn also leaves its own axis, a cross b, where it is.
  Transform m = rotationBetween(a, b);
  expectVecNear(applyToVector(m, a / length(a)), b / length(b));
  Vec3d axis = normalized(cross(a, b));
  expectVecNear(applyToVector(m, axis), axis);
  EXPECT_NEAR(determinant(m), 1.0, 1e-12);
  EXPECT_EQ(m.row[3], Vec3d{});

  expectTransformNear(rotationBetween({1, 0, 0}, {0, 2, 0}), rotationZ(kPi / 2));
  // No turn for opposite or parallel directions, or a vanishing vector.
  EXPECT_EQ(rotationBetween({1, 0, 0}, {-2, 0, 0}), Transform(true));
  // Unlike turnToward, which picks an axis for opposite vectors, this function gives the identity
  // for them as well as for parallel ones.
  EXPECT_EQ(rotationBetween({1, 1, 0}, {3, 3, 0}), Transform(true));
  EXPECT_EQ(rotationBetween({0, 0, 0}, {1, 0, 0}), Transform(true));
  // A length of 1e-6 is not zero but counts as vanishing, so the perpendicular direction is
  // ignored.
  EXPECT_EQ(rotationBetween({1, 0, 0}, {0, 1e-6, 0}), Transform(true));
}

}  // namespace
