// Key lookup, insertion and bracketing of vector tracks, and the speed curve.
#include "motion/keyvector.h"

#include <algorithm>
#include <cmath>

// Keeps vector keys sorted by time in parallel arrays, the mode array being filled only on tracks
// made with modes, and derives a speed curve from such a track. Setters look a key up by time
// within kKeyTolerance, and insertAt shifts the arrays together so that one index means one key
// throughout. KeyPosition packs progress, arriving and leaving coefficient into x, y and z; its
// fractionAt takes two keys from bracket and runs a cubic between them.
KeyVector::KeyVector(int32_t capacity, bool withModes)
    : capacity_(std::max<int32_t>(capacity, 0)),
      hasModes_(withModes),
      values_(capacity_),
      modes_(withModes ? capacity_ : 0),
      times_(capacity_) {}

KeyVector::KeyVector(const KeyVector& other)
    : capacity_(other.count_),
      count_(other.count_),
      hasModes_(other.hasModes_),
      values_(other.values_.begin(), other.values_.begin() + other.count_),
      modes_(other.hasModes_ ? std::vector<int32_t>(other.modes_.begin(), other.modes_.begin() + other.count_)
                             : std::vector<int32_t>()),
      times_(other.times_.begin(), other.times_.begin() + other.count_) {}

KeyVector::~KeyVector() = default;

KeyPlace placeOfKey(std::span<const double> times, double t) {
  const auto count = static_cast<int32_t>(times.size());
  const auto within = [t](double time) { return std::fabs(time - t) <= kKeyTolerance; };
  if (std::isnan(t)) return {-1, count};
  // The keys up to t, then those after it; among the first, the distance to
  // t shrinks as the time grows, so those within the tolerance end them.
  const auto after = std::upper_bound(times.begin(), times.end(), t);
  const auto close = std::partition_point(times.begin(), after, [&within](double time) { return !within(time); });
  const auto insert = static_cast<int32_t>(after - times.begin());
  if (close != after) return {static_cast<int32_t>(close - times.begin()), insert};
  if (insert < count && within(times[insert])) return {insert, insert};
  return {-1, insert};
}

int32_t KeyVector::findKey(double t) const { return placeOfKey(times(), t).match; }

int KeyVector::setKey(double t, const Vec3d& value, int32_t mode) {
  const KeyPlace place = placeOfKey(times(), t);
  if (place.match >= 0) {
    values_[place.match] = value;
    if (hasModes_) modes_[place.match] = mode;
    return 0;
  }
  insertAt(place.insert, t, value, mode);
  return 1;
}

int KeyVector::setValue(double t, const Vec3d& value, int32_t mode) {
  int32_t i = findKey(t);
  if (i < 0) return 0;
  values_[i] = value;
  if (hasModes_ && mode >= 0) modes_[i] = mode;
  return 1;
}

// The result only tells whether a key is there: it is 1 even when nothing is stored, because mode
// is negative or the track has no modes.
int KeyVector::setMode(double t, int32_t mode) {
  int32_t i = findKey(t);
  if (i < 0) return 0;
  if (hasModes_ && mode >= 0) modes_[i] = mode;
  return 1;
}

void KeyVector::setValueAt(int32_t i, const Vec3d& value, int32_t mode) {
  if (i < 0 || i >= count_) return;
  values_[i] = value;
  if (hasModes_ && mode >= 0) modes_[i] = mode;
}

double KeyVector::previousKeyTime(double t) const {
  double previous = -1.0;
  for (int32_t i = 0; i < count_; ++i) {
    // Times ascend, so the last assignment wins. With keys at 0, 0.5 and 1, t = 0.5 gives 0, as
    // the key at t itself fails the test.
    if (times_[i] < t - kKeyTolerance) previous = times_[i];
  }
  return previous;
}

int32_t KeyVector::bracket(double t, Vec3d& first, Vec3d& second, double& fraction) const {
  if (count_ == 0) return 0;
  if (!(t > times_[0])) {
    first = second = values_[0];
    fraction = 0.0;
    return mode(0);
  }
  // The first key after t, found by bisection of the ascending times.
  const std::span<const double> keyTimes = times();
  const auto i = static_cast<int32_t>(std::upper_bound(keyTimes.begin() + 1, keyTimes.end(), t) - keyTimes.begin());
  if (i < count_) {
    first = values_[i - 1];
    second = values_[i];
    fraction = (t - times_[i - 1]) / (times_[i] - times_[i - 1]);
    return mode(i - 1);
  }
  first = second = values_[count_ - 1];
  fraction = 0.0;
  return mode(count_ - 1);
}

void KeyVector::insertAt(int32_t index, double t, const Vec3d& value, int32_t mode) {
  if (index < 0 || index > count_) return;
  // value may be one of this track's own keys, which growing and shifting move.
  Vec3d inserted = value;
  reserve(count_ + 1);
  // One block move per array: a key read out of order moves all after it.
  std::move_backward(times_.begin() + index, times_.begin() + count_, times_.begin() + count_ + 1);
  std::move_backward(values_.begin() + index, values_.begin() + count_, values_.begin() + count_ + 1);
  if (hasModes_) std::move_backward(modes_.begin() + index, modes_.begin() + count_, modes_.begin() + count_ + 1);
  times_[index] = t;
  values_[index] = inserted;
  if (hasModes_) modes_[index] = mode;
  ++count_;
}

void KeyVector::reserve(int32_t n) {
  if (capacity_ >= n) return;
  capacity_ = n;
  values_.resize(n);
  times_.resize(n);
  if (hasModes_) modes_.resize(n);
}

KeyPosition::~KeyPosition() = default;

double KeyPosition::fractionAt(double t) const {
  Vec3d a;
  Vec3d b;
  double v = 0.0;
  bracket(t, a, b, v);

  double s0 = a.x;
  double s1 = b.x;
  double leaving0 = a.z;
  double arriving1 = b.y;
  // A third of the interval is the handle distance for even progress, coefficient 1. From s0 = 0
  // to s1 = 0.9, d is 0.3, and two automatic coefficients give c1 = 0.3 and c2 = 0.6, a straight
  // line in v.
  double d = (s1 - s0) / 3.0;
  // Inner control values of the one-dimensional cubic from s0 to s1; an automatic
  // coefficient places its handle a third of the way from the other one.
  double c1;
  double c2;
  if (leaving0 == kAutomatic && arriving1 == kAutomatic) {
    c1 = s0 + d;
    c2 = c1 + d;
  } else if (leaving0 == kAutomatic) {
    // With s0 = 0, s1 = 0.9 and an arriving coefficient of 0, c2 is 0.9, so the motion comes to
    // rest at the key, and c1 follows at 0.6.
    c2 = s1 - arriving1 * d;
    c1 = c2 - d;
  } else if (arriving1 == kAutomatic) {
    c1 = s0 + leaving0 * d;
    c2 = c1 + d;
  } else {
    c1 = s0 + leaving0 * d;
    c2 = s1 - arriving1 * d;
  }
  double w = 1.0 - v;
  return w * w * w * s0 + 3.0 * v * w * w * c1 + 3.0 * v * v * w * c2 + v * v * v * s1;
}

int KeyPosition::setPositionKey(double t, double s, double arriving, double leaving) {
  int32_t i = findKey(t);
  if (i < 0) {
    // fractionAt runs before the key is inserted, so a key without s lands on the curve as it
    // stood.
    Vec3d key{s == kNotGiven ? fractionAt(t) : s, arriving == kNotGiven ? kAutomatic : arriving,
              leaving == kNotGiven ? kAutomatic : leaving};
    setKey(t, key);
    return 1;
  }
  Vec3d key = value(i);
  if (s != kNotGiven) key.x = s;
  if (arriving != kNotGiven) key.y = arriving;
  if (leaving != kNotGiven) key.z = leaving;
  setValue(t, key);
  return 1;
}
