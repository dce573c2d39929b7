// Affine transforms of row vectors and the rotation helpers built on them.
#pragma once

#include "motion/vec3d.h"

// Four rows: the images of the unit X, Y and Z axes, then the translation. A point p
// maps to p.x*row[0] + p.y*row[1] + p.z*row[2] + row[3]; entry M[i][j] is row[i][j].
struct Transform {
  Vec3d row[4];

  // The identity.
  Transform() : Transform(true) {}
  // The identity when identity is set, all twelve entries zero otherwise.
  explicit Transform(bool identity) {
    if (identity) {
      row[0] = {1.0, 0.0, 0.0};
      row[1] = {0.0, 1.0, 0.0};
      row[2] = {0.0, 0.0, 1.0};
    }
  }
  Transform(const Vec3d& xAxis, const Vec3d& yAxis, const Vec3d& zAxis, const Vec3d& offset)
      : row{xAxis, yAxis, zAxis, offset} {}

  static Transform identity() { return Transform(true); }
  static Transform zero() { return Transform(false); }

  // Entry M[i][j]: i the row 0..3, j the column 0..2.
  double at(int i, int j) const { return row[i][j]; }
  double& at(int i, int j) { return row[i][j]; }

  friend bool operator==(const Transform&, const Transform&) = default;
};

Transform translation(const Vec3d& offset);
Transform scaling(const Vec3d& factors);
Transform rotationX(double angle);
Transform rotationY(double angle);
Transform rotationZ(double angle);

// Applies b first, then a.
Transform compose(const Transform& a, const Transform& b);

inline Vec3d applyToVector(const Transform& m, const Vec3d& v) {
  return v.x * m.row[0] + v.y * m.row[1] + v.z * m.row[2];
}
inline Vec3d applyToPoint(const Transform& m, const Vec3d& p) {
  return p.x * m.row[0] + p.y * m.row[1] + p.z * m.row[2] + m.row[3];
}

// Determinant of the linear (3x3) part.
double determinant(const Transform& m);

// Cofactor inverse; the identity when the determinant vanishes.
Transform inverse(const Transform& m);

// Rotate about X by angles.x, then about Y by angles.y, then about Z by angles.z.
Transform fromEulerAngles(const Vec3d& angles);

// The angle triple whose fromEulerAngles gives the rotation part of m.
Vec3d eulerAngles(const Transform& m);

// Orthonormal frame with row 0 along direction and row 2 as near to up as possible;
// zero translation. The identity when no frame can be built.
Transform fromDirection(const Vec3d& direction, const Vec3d& up);

// p turned toward q, in the plane of the two, by the fraction f of the angle between them.
Vec3d turnToward(const Vec3d& p, const Vec3d& q, double f);

// turnToward of one pair p, q for many fractions: the angle and the axis are
// found once; at(f) is turnToward(p, q, f) to the bit.
class Turn {
 public:
  Turn(const Vec3d& p, const Vec3d& q);
  Vec3d at(double f) const;

  // Whether f turns by no angle at all (f times the whole angle is +0, or
  // nothing turns): at(f) is then unturned() to the bit.
  bool unturnedAt(double f) const;
  Vec3d unturned() const;

 private:
  // p turned by the angle phi.
  Vec3d atAngle(double phi) const;

  Vec3d p_;
  Vec3d across_;        // the turning axis crossed with p
  double theta_ = 0.0;  // the whole angle from p to q
  bool still_ = true;   // p stays as it is for every fraction
};

// Rotation about a x b taking the direction of a onto that of b; the identity when the
// two are parallel, opposite or either vanishes.
Transform rotationBetween(const Vec3d& a, const Vec3d& b);

// rotationBetween of one a and many b: a's length and direction are found
// once; toward(b) is rotationBetween(a, b) to the bit.
class RotationFrom {
 public:
  explicit RotationFrom(const Vec3d& a);
  Transform toward(const Vec3d& b) const;

 private:
  Vec3d a_;
  double length_;
  Vec3d unit_;  // a over its length, unless that vanishes
};
