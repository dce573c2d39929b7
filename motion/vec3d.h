// Three-component vector of doubles: positions, directions, scale factors and
// angle triples (rotation about X, Y and Z in x, y and z).
#pragma once

#include <array>
#include <cmath>

// Lengths, determinants and matrix entries below this magnitude count as zero
// throughout the geometry (2^-16).
inline constexpr double kVanishing = 1.0 / 65536;

// True when |value| is below the vanishing threshold.
inline bool isVanishing(double value) { return value > -kVanishing && value < kVanishing; }

struct Vec3d {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  Vec3d& operator+=(const Vec3d& other) {
    x += other.x;
    y += other.y;
    z += other.z;
    return *this;
  }
  Vec3d& operator-=(const Vec3d& other) {
    x -= other.x;
    y -= other.y;
    z -= other.z;
    return *this;
  }
  Vec3d& operator*=(double factor) {
    x *= factor;
    y *= factor;
    z *= factor;
    return *this;
  }
  Vec3d& operator/=(double divisor) {
    x /= divisor;
    y /= divisor;
    z /= divisor;
    return *this;
  }

  // Component by index: 0 is x, 1 is y, 2 is z.
  double operator[](int index) const { return index == 0 ? x : index == 1 ? y : z; }
  double& operator[](int index) { return index == 0 ? x : index == 1 ? y : z; }

  // Exact comparison of all three components.
  friend bool operator==(const Vec3d&, const Vec3d&) = default;
};

// The vector of three components in x, y, z order, such as a triple read from text.
inline Vec3d toVec3d(const std::array<double, 3>& components) { return {components[0], components[1], components[2]}; }

inline Vec3d operator+(const Vec3d& a, const Vec3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3d operator-(const Vec3d& a, const Vec3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3d operator-(const Vec3d& a) { return {-a.x, -a.y, -a.z}; }
inline Vec3d operator*(const Vec3d& v, double f) { return {v.x * f, v.y * f, v.z * f}; }
inline Vec3d operator*(double f, const Vec3d& v) { return {f * v.x, f * v.y, f * v.z}; }
inline Vec3d operator/(const Vec3d& v, double d) { return {v.x / d, v.y / d, v.z / d}; }

inline double dot(const Vec3d& a, const Vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline Vec3d cross(const Vec3d& a, const Vec3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline double lengthSquared(const Vec3d& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
inline double length(const Vec3d& v) { return std::sqrt(lengthSquared(v)); }

// v divided by its length; v itself when its length vanishes.
inline Vec3d normalized(const Vec3d& v) {
  double n = length(v);
  if (n < kVanishing) return v;
  return v / n;
}
