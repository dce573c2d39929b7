// Construction, composition, inversion and angle conversion of transforms.
#include "motion/transform.h"

#include <cmath>

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// Determinant of the matrix with rows a, b, c.
double determinantOfRows(const Vec3d& a, const Vec3d& b, const Vec3d& c) {
  return a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
}

bool isNonzero(double value) { return !isVanishing(value); }

// std::asin and std::atan2, answering at once where the result is exact by
// definition: the arcsine of +-0 is +-0, and so is the angle of (x, +-0) for
// any x > 0.
double arcSine(double s) { return s == 0.0 ? s : std::asin(s); }
double angleOf(double y, double x) { return y == 0.0 && x > 0.0 ? y : std::atan2(y, x); }

}  // namespace

Transform translation(const Vec3d& offset) {
  Transform m(true);
  m.row[3] = offset;
  return m;
}

Transform scaling(const Vec3d& factors) {
  Transform m(false);
  m.row[0].x = factors.x;
  m.row[1].y = factors.y;
  m.row[2].z = factors.z;
  return m;
}

Transform rotationX(double angle) {
  double c = std::cos(angle);
  double s = std::sin(angle);
  return Transform({1.0, 0.0, 0.0}, {0.0, c, s}, {0.0, -s, c}, {});
}

Transform rotationY(double angle) {
  double c = std::cos(angle);
  double s = std::sin(angle);
  return Transform({c, 0.0, -s}, {0.0, 1.0, 0.0}, {s, 0.0, c}, {});
}

Transform rotationZ(double angle) {
  double c = std::cos(angle);
  double s = std::sin(angle);
  return Transform({c, s, 0.0}, {-s, c, 0.0}, {0.0, 0.0, 1.0}, {});
}

Transform compose(const Transform& a, const Transform& b) {
  return Transform(applyToVector(a, b.row[0]), applyToVector(a, b.row[1]), applyToVector(a, b.row[2]),
                   applyToPoint(a, b.row[3]));
}

double determinant(const Transform& m) { return determinantOfRows(m.row[0], m.row[1], m.row[2]); }

Transform inverse(const Transform& m) {
  double d = determinant(m);
  if (isVanishing(d)) return Transform(true);

  const Vec3d& r0 = m.row[0];
  const Vec3d& r1 = m.row[1];
  const Vec3d& r2 = m.row[2];
  Transform result(false);
  // Transposed cofactors over the determinant.
  result.row[0] = {(r1.y * r2.z - r1.z * r2.y) / d, -(r0.y * r2.z - r0.z * r2.y) / d,
                   (r0.y * r1.z - r0.z * r1.y) / d};
  result.row[1] = {-(r1.x * r2.z - r1.z * r2.x) / d, (r0.x * r2.z - r0.z * r2.x) / d,
                   -(r0.x * r1.z - r0.z * r1.x) / d};
  result.row[2] = {(r1.x * r2.y - r1.y * r2.x) / d, -(r0.x * r2.y - r0.y * r2.x) / d,
                   (r0.x * r1.y - r0.y * r1.x) / d};

  const Vec3d& t = m.row[3];
  if (t.x == 0.0 && t.y == 0.0 && t.z == 0.0) return result;
  // Cramer's rule for -t mapped by the inverse linear part.
  result.row[3] = {-determinantOfRows(r1, r2, t) / d, determinantOfRows(r0, r2, t) / d,
                   -determinantOfRows(r0, r1, t) / d};
  return result;
}

Transform fromEulerAngles(const Vec3d& angles) {
  return compose(compose(rotationZ(angles.z), rotationY(angles.y)), rotationX(angles.x));
}

Vec3d eulerAngles(const Transform& m) {
  double s = m.at(0, 2);
  Vec3d angles;
  if (s <= -1.0) {
    angles.y = kHalfPi;
  } else if (s >= 1.0) {
    angles.y = -kHalfPi;
  } else {
    angles.y = arcSine(-s);
  }

  double q = 1.0 - s * s;
  if (q > kVanishing) {
    double h = std::sqrt(q);
    if (isNonzero(m.at(1, 2)) || isNonzero(m.at(2, 2))) angles.x = angleOf(m.at(1, 2) / h, m.at(2, 2) / h);
    if (isNonzero(m.at(0, 1)) || isNonzero(m.at(0, 0))) angles.z = angleOf(m.at(0, 1) / h, m.at(0, 0) / h);
    return angles;
  }
  // The X axis lies along world Z or its opposite: the turn about X merges into the
  // turn about Z, so all of it goes to Z.
  if (isNonzero(m.at(1, 0)) || isNonzero(m.at(1, 1))) angles.z = angleOf(-m.at(1, 0), m.at(1, 1));
  return angles;
}

Transform fromDirection(const Vec3d& direction, const Vec3d& up) {
  double n = length(direction);
  if (n <= kVanishing) return Transform(true);
  Vec3d xAxis = direction / n;

  // When up is parallel to the direction, try world Z and then world X instead.
  Vec3d side = cross(up, direction);
  double sideLength = length(side);
  if (sideLength < kVanishing) {
    side = cross(Vec3d{0.0, 0.0, 1.0}, direction);
    sideLength = length(side);
  }
  if (sideLength < kVanishing) {
    side = cross(Vec3d{1.0, 0.0, 0.0}, direction);
    sideLength = length(side);
  }
  if (sideLength < kVanishing) return Transform(true);

  Vec3d yAxis = side / sideLength;
  Vec3d zAxis = cross(xAxis, yAxis);
  return Transform(xAxis, yAxis, zAxis, {});
}

Vec3d turnToward(const Vec3d& p, const Vec3d& q, double f) { return Turn(p, q).at(f); }

Turn::Turn(const Vec3d& p, const Vec3d& q) : p_(p) {
  Vec3d m = cross(p, q);
  double h = length(m);
  double k = dot(p, q);
  if (isVanishing(h) && isVanishing(k)) return;
  double theta = angleOf(h, k);

  Vec3d axis;
  if (h < kVanishing) {
    // Parallel or opposite: any axis perpendicular to p serves.
    axis = cross(p, Vec3d{0.0, 1.0, 0.0});
    double n = length(axis);
    if (n < kVanishing) {
      axis = cross(p, Vec3d{1.0, 0.0, 0.0});
      n = length(axis);
      if (n < kVanishing) return;
    }
    axis = axis / n;
  } else {
    axis = m / h;
  }
  across_ = cross(axis, p);
  theta_ = theta;
  still_ = false;
}

Vec3d Turn::at(double f) const { return still_ ? p_ : atAngle(f * theta_); }

bool Turn::unturnedAt(double f) const {
  if (still_) return true;
  double phi = f * theta_;
  return phi == 0.0 && !std::signbit(phi);
}

Vec3d Turn::unturned() const { return still_ ? p_ : atAngle(0.0); }

Vec3d Turn::atAngle(double phi) const {
  // The cosine and sine of +-0 are exactly 1 and the angle itself.
  if (phi == 0.0) return p_ * 1.0 + across_ * phi;
  return p_ * std::cos(phi) + across_ * std::sin(phi);
}

Transform rotationBetween(const Vec3d& a, const Vec3d& b) { return RotationFrom(a).toward(b); }

RotationFrom::RotationFrom(const Vec3d& a) : a_(a), length_(length(a)) {
  if (!isVanishing(length_)) unit_ = a / length_;
}

Transform RotationFrom::toward(const Vec3d& b) const {
  double lengthB = length(b);
  if (isVanishing(length_) || isVanishing(lengthB)) return Transform(true);

  Vec3d w = cross(a_, b) / (length_ * lengthB);
  double sine = length(w);
  if (isVanishing(sine)) return Transform(true);

  Vec3d axis = w / sine;
  Vec3d unitB = b / lengthB;
  Vec3d g = cross(axis, unit_);
  Vec3d e = cross(axis, unitB);
  Transform from(unit_, g, axis, {});
  Transform to(unitB, e, axis, {});
  return compose(to, inverse(from));
}
