// Key-frame track of pose parameter sets.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mecha/parameter.h"
#include "motion/keyvector.h"

// Keys in ascending order of normalized time, each a pose parameter set of the
// object's mecha. Values move between slots by assignment.
class KeyParameter {
 public:
  using Parameter = MechanicParameter;

  // An empty track with capacity default-constructed value slots.
  explicit KeyParameter(int32_t capacity);
  // The copy has room for exactly the keys of the source.
  KeyParameter(const KeyParameter& other);
  KeyParameter& operator=(const KeyParameter&) = delete;
  virtual ~KeyParameter();

  int32_t capacity() const { return capacity_; }
  int32_t count() const { return count_; }
  std::span<const double> times() const { return {times_.data(), static_cast<size_t>(count_)}; }
  std::span<const Parameter> values() const { return {values_.data(), static_cast<size_t>(count_)}; }
  // Key i (0 <= i < count).
  double time(int32_t i) const { return times_[i]; }
  const Parameter& value(int32_t i) const { return values_[i]; }
  // Assigns value to key i; ignored for an index that holds no key.
  void setValueAt(int32_t i, const Parameter& value);

  // Index of the first key within the tolerance of t, or -1.
  int32_t findKey(double t) const;
  bool hasKey(double t) const { return findKey(t) >= 0; }
  // Replaces the key at t and returns 0, or inserts one in time order and returns 1.
  int setKey(double t, const Parameter& value);
  // Assigns value to the key at t; 0 when there is no key at t.
  int setValue(double t, const Parameter& value);

  // The sets of the keys enclosing t and the fraction of the way from the first to the
  // second; before the first key or after the last, that key twice with fraction 0.
  // An empty track leaves the outputs and returns false.
  bool bracket(double t, const Parameter*& first, const Parameter*& second, double& fraction) const;

  // Inserts a key at index (0..count; any other index is ignored).
  void insertAt(int32_t index, double t, const Parameter& value);
  // Grows both arrays to exactly n entries when the capacity is below n.
  void reserve(int32_t n);

 private:
  int32_t capacity_;
  int32_t count_ = 0;
  std::vector<Parameter> values_;
  std::vector<double> times_;
};
