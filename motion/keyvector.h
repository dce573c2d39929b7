// Key-frame tracks of vectors (orientations, scales) and of the progress along a path.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "motion/vec3d.h"

// Two key times within this distance denote the same key.
inline constexpr double kKeyTolerance = 1e-10;
// A speed coefficient with this exact value is placed automatically.
inline constexpr double kAutomatic = 1e64;
// A component passed with this exact value to setPositionKey is not given.
inline constexpr double kNotGiven = -1e64;

// Where a key at t stands among the ascending times of a track, as a search
// from the first key finds it: the first key within kKeyTolerance of t
// (match, or -1), else the first key after t, before which a new one goes
// (insert; the count when none is after t). Found by bisection: the keys
// within the tolerance are consecutive, and so are those after t.
struct KeyPlace {
  int32_t match = -1;
  int32_t insert = 0;
};
KeyPlace placeOfKey(std::span<const double> times, double t);

// Keys in ascending order of normalized time (0 the object's first frame, 1 its last),
// each with a Vec3d value and, on tracks made with modes, an integer mode.
class KeyVector {
 public:
  KeyVector(int32_t capacity, bool withModes);
  // The copy has room for exactly the keys of the source.
  KeyVector(const KeyVector& other);
  KeyVector& operator=(const KeyVector&) = delete;
  virtual ~KeyVector();

  int32_t capacity() const { return capacity_; }
  int32_t count() const { return count_; }
  bool hasModes() const { return hasModes_; }

  std::span<const double> times() const { return {times_.data(), static_cast<size_t>(count_)}; }
  std::span<const Vec3d> values() const { return {values_.data(), static_cast<size_t>(count_)}; }
  // Empty on a track without modes.
  std::span<const int32_t> modes() const {
    return {modes_.data(), hasModes_ ? static_cast<size_t>(count_) : 0};
  }
  // Key i (0 <= i < count); mode is 0 on a track without modes.
  double time(int32_t i) const { return times_[i]; }
  const Vec3d& value(int32_t i) const { return values_[i]; }
  int32_t mode(int32_t i) const { return hasModes_ ? modes_[i] : 0; }
  // On key i, stores value and, when mode >= 0, mode; ignored for an index that holds
  // no key.
  void setValueAt(int32_t i, const Vec3d& value, int32_t mode = -1);

  // Index of the first key within the tolerance of t, or -1.
  int32_t findKey(double t) const;
  bool hasKey(double t) const { return findKey(t) >= 0; }

  // Replaces the key at t (mode included, whatever its sign) and returns 0, or inserts
  // a key in time order and returns 1.
  int setKey(double t, const Vec3d& value, int32_t mode = 0);
  // On the key at t, stores value and, when mode >= 0, mode; 0 when there is no key at t.
  int setValue(double t, const Vec3d& value, int32_t mode = -1);
  // On the key at t, stores mode when mode >= 0; 0 when there is no key at t.
  int setMode(double t, int32_t mode);

  // Time of the last key clearly before t, or -1.
  double previousKeyTime(double t) const;

  // The values of the keys enclosing t and the fraction of the way from the first to
  // the second; returns the mode of the first. Before the first key or after the last,
  // that key twice with fraction 0. An empty track leaves the outputs and returns 0.
  int32_t bracket(double t, Vec3d& first, Vec3d& second, double& fraction) const;

  // Inserts a key at index (0..count; any other index is ignored).
  void insertAt(int32_t index, double t, const Vec3d& value, int32_t mode = 0);
  // Grows every array to exactly n entries when the capacity is below n.
  void reserve(int32_t n);

 private:
  int32_t capacity_;
  int32_t count_ = 0;
  bool hasModes_;
  std::vector<Vec3d> values_;
  std::vector<int32_t> modes_;
  std::vector<double> times_;
};

// The progress along a path: each key holds (s, arriving, leaving), s the fraction of
// the path's length travelled and the two speed coefficients as multiples of the mean
// rate of the interval concerned.
class KeyPosition : public KeyVector {
 public:
  explicit KeyPosition(int32_t capacity) : KeyVector(capacity, false) {}
  KeyPosition(const KeyPosition& other) = default;
  ~KeyPosition() override;

  // s at time t on the speed curve.
  double fractionAt(double t) const;
  // Stores or updates the key at t; kNotGiven components keep the present place (for s)
  // or become automatic (for the coefficients) on a new key, and stay as stored on an
  // existing one. Returns 1.
  int setPositionKey(double t, double s, double arriving, double leaving);
};
