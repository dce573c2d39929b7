// Key lookup, insertion and bracketing of pose parameter tracks.
#include "motion/keyparameter.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Keeps parameter sets sorted by time in two parallel arrays, where the slots from count_ up to
// capacity_ are spare. Setters scan forward for a key within kKeyTolerance; a new key goes through
// insertAt, which makes room with reserve and shifts the later keys up. bracket relies on that
// order to pick two neighbouring sets and leaves the blending to its caller.
KeyParameter::KeyParameter(int32_t capacity)
    : capacity_(std::max<int32_t>(capacity, 0)), values_(capacity_), times_(capacity_) {}

KeyParameter::KeyParameter(const KeyParameter& other)
    : capacity_(other.count_),
      count_(other.count_),
      values_(other.count_),
      times_(other.times_.begin(), other.times_.begin() + other.count_) {
  for (int32_t i = 0; i < count_; ++i) values_[i] = other.values_[i];
}

KeyParameter::~KeyParameter() = default;

void KeyParameter::setValueAt(int32_t i, const Parameter& value) {
  if (i < 0 || i >= count_) return;
  values_[i] = value;
}

int32_t KeyParameter::findKey(double t) const { return placeOfKey(times(), t).match; }

int KeyParameter::setKey(double t, const Parameter& value) {
  const KeyPlace place = placeOfKey(times(), t);
  if (place.match >= 0) {
    values_[place.match] = value;
    return 0;
  }
  insertAt(place.insert, t, value);
  return 1;
}

int KeyParameter::setValue(double t, const Parameter& value) {
  int32_t i = findKey(t);
  if (i < 0) return 0;
  values_[i] = value;
  return 1;
}

bool KeyParameter::bracket(double t, const Parameter*& first, const Parameter*& second, double& fraction) const {
  if (count_ == 0) return false;
  if (!(t > times_[0])) {
    first = second = &values_[0];
    fraction = 0.0;
    return true;
  }
  // The first key after t, found by bisection of the ascending times.
  const std::span<const double> keyTimes = times();
  const auto i = static_cast<int32_t>(std::upper_bound(keyTimes.begin() + 1, keyTimes.end(), t) - keyTimes.begin());
  if (i < count_) {
    first = &values_[i - 1];
    second = &values_[i];
    fraction = (t - times_[i - 1]) / (times_[i] - times_[i - 1]);
    return true;
  }
  first = second = &values_[count_ - 1];
  fraction = 0.0;
  return true;
}

void KeyParameter::insertAt(int32_t index, double t, const Parameter& value) {
  if (index < 0 || index > count_) return;
  // value may be one of this track's own keys, which growing and shifting move.
  Parameter inserted(value);
  reserve(count_ + 1);
  for (int32_t i = count_; i > index; --i) {
    times_[i] = times_[i - 1];
    values_[i] = std::move(values_[i - 1]);
  }
  times_[index] = t;
  values_[index] = std::move(inserted);
  ++count_;
}

void KeyParameter::reserve(int32_t n) {
  if (capacity_ >= n) return;
  // The track holds exactly n slots from here on; the vectors keep room to
  // grow in steps, so adding keys one by one moves each value a few times
  // rather than once per key added. Slots past count stay default-constructed.
  values_.resize(n);
  times_.resize(n);
  capacity_ = n;
}
