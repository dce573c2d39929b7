// Path building, Bernstein sampling and the arc-length lookup.
#include "motion/bezier.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr std::array<BezierPoint, BezierPoint::kSamples + 1> buildBezierPoints() {
  std::array<BezierPoint, BezierPoint::kSamples + 1> table{};
  for (int j = 0; j <= BezierPoint::kSamples; ++j) {
    double t = static_cast<double>(j) / BezierPoint::kSamples;
    double s = 1.0 - t;
    table[j].weight[0] = s * s * s;
    table[j].weight[1] = 3.0 * t * s * s;
    table[j].weight[2] = 3.0 * t * t * s;
    table[j].weight[3] = t * t * t;
  }
  return table;
}

// Built by the compiler, so it exists before any length is measured.
constexpr std::array<BezierPoint, BezierPoint::kSamples + 1> kBezierPoints = buildBezierPoints();

}  // namespace

const BezierPoint& BezierPoint::at(int j) { return kBezierPoints[j]; }

Bezier::Bezier() : points_(3 * kCapacityStep + 2), lengths_(kCapacityStep) {}

Bezier::Bezier(const Vec3d& start) : Bezier() {
  segmentCount_ = 0;
  points_[0] = start;
  points_[1] = start;
}

bool Bezier::reserve(int32_t segments) {
  if (capacity_ >= segments) return true;
  if (segments > kMaximumCapacity) return false;
  // Doubling keeps the growth of a long path linear, and the capacity a
  // multiple of the step up to the maximum.
  while (capacity_ < segments) capacity_ = std::min(2 * capacity_, kMaximumCapacity);
  points_.resize(3 * static_cast<size_t>(capacity_) + 2);
  // The lengths are measured afresh once the path has grown.
  lengths_.assign(capacity_, 0.0);
  lengthsValid_ = false;
  return true;
}

void Bezier::appendSegment(const Vec3d& leave, const Vec3d& arrive, const Vec3d& anchor) {
  lengthsValid_ = false;
  if (segmentCount_ < 0) {
    points_[0] = anchor;
    points_[1] = anchor;
    segmentCount_ = 0;
    return;
  }
  if (!reserve(segmentCount_ + 1)) return;
  int32_t base = 3 * segmentCount_;
  points_[base + 1] = leave;
  points_[base + 2] = arrive;
  points_[base + 3] = anchor;
  ++segmentCount_;
}

void Bezier::appendSmoothAnchor(const Vec3d& anchor, const Vec3d& handle) {
  lengthsValid_ = false;
  if (segmentCount_ < 0) {
    points_[0] = anchor;
    points_[1] = handle;
    segmentCount_ = 0;
    return;
  }
  if (!reserve(segmentCount_ + 1)) return;
  int32_t base = 3 * segmentCount_;
  points_[base + 2] = 2.0 * anchor - handle;
  points_[base + 3] = anchor;
  points_[base + 4] = handle;
  ++segmentCount_;
}

Vec3d Bezier::chord(int32_t k, int j) const {
  const BezierPoint& from = BezierPoint::at(j);
  const BezierPoint& to = BezierPoint::at(j + 1);
  const Vec3d* p = &points_[3 * k];
  return (to.weight[0] - from.weight[0]) * p[0] + (to.weight[1] - from.weight[1]) * p[1] +
         (to.weight[2] - from.weight[2]) * p[2] + (to.weight[3] - from.weight[3]) * p[3];
}

double Bezier::chordLength(int32_t k, int j) const {
  const Vec3d c = chord(k, j);
  const double h = length(c);
  return std::isfinite(h) ? h : std::hypot(c.x, c.y, c.z);
}

namespace {

// A length too long for a double is held at the longest one: an infinite
// length would make every distance along the path 0 and its products with
// the length not-a-number.
double heldFinite(double length) { return std::min(length, std::numeric_limits<double>::max()); }

}  // namespace

double Bezier::segmentLength(int32_t k) {
  if (k < 0 || k >= segmentCount_) return 0.0;
  double sum = 0.0;
  for (int j = 0; j < BezierPoint::kSamples; ++j) sum += chordLength(k, j);
  if (sum < kMinimumSegmentLength) sum = kMinimumSegmentLength;
  lengths_[k] = heldFinite(sum);
  return lengths_[k];
}

void Bezier::computeLengths() {
  for (int32_t k = 0; k < segmentCount_; ++k) segmentLength(k);
  lengthsValid_ = true;
}

double Bezier::totalLength() {
  if (segmentCount_ <= 0) return 0.0;
  if (!lengthsValid_) computeLengths();
  double sum = 0.0;
  for (int32_t k = 0; k < segmentCount_; ++k) sum += lengths_[k];
  return heldFinite(sum);
}

Vec3d Bezier::pointAt(double u) const {
  int32_t n = segmentCount_;
  // The negated test also sends a NaN parameter to the start.
  if (n <= 0 || !(u > 0.0)) return points_[0];
  if (u >= n) return points_[3 * n];
  int32_t k = static_cast<int32_t>(u);
  double v = u - k;
  double w = 1.0 - v;
  const Vec3d* p = &points_[3 * k];
  return w * w * w * p[0] + 3.0 * v * w * w * p[1] + 3.0 * v * v * w * p[2] + v * v * v * p[3];
}

Vec3d Bezier::tangentAt(double u) const {
  int32_t n = segmentCount_;
  if (n <= 0) return {};
  // A handle that coincides with its anchor gives no direction; the next point does.
  if (!(u > 0.0)) {
    if (points_[1] == points_[0]) return 3.0 * (points_[2] - points_[0]);
    return 3.0 * (points_[1] - points_[0]);
  }
  if (u >= n) {
    const Vec3d& last = points_[3 * n];
    if (last == points_[3 * n - 1]) return 3.0 * (last - points_[3 * n - 2]);
    return 3.0 * (last - points_[3 * n - 1]);
  }
  int32_t k = static_cast<int32_t>(u);
  double v = u - k;
  const Vec3d* p = &points_[3 * k];
  if (v == 0.0 && p[1] == p[0]) return p[2] - p[0];
  double w = 1.0 - v;
  return -3.0 * w * w * p[0] + 3.0 * w * (1.0 - 3.0 * v) * p[1] + 3.0 * v * (2.0 - 3.0 * v) * p[2] +
         3.0 * v * v * p[3];
}

double Bezier::parameterAtDistance(double s) {
  if (segmentCount_ <= 0 || !(s > 0.0)) return 0.0;
  if (!lengthsValid_) computeLengths();
  return walk(s, [this](int32_t k, int j) { return chordLength(k, j); });
}

double Bezier::parameterAtDistance(double s, std::span<const double> chordLengths) const {
  if (segmentCount_ <= 0 || !(s > 0.0)) return 0.0;
  return walk(s, [chordLengths](int32_t k, int j) { return chordLengths[k * BezierPoint::kSamples + j]; });
}

template <class ChordLength>
double Bezier::walk(double s, ChordLength chordLength) const {
  int32_t n = segmentCount_;
  int32_t k = 0;
  while (k < n && lengths_[k] <= s) {
    s -= lengths_[k];
    ++k;
  }
  if (k == n) return n;

  // Within a chord the parameter grows in proportion to the distance.
  for (int j = 0; j < BezierPoint::kSamples; ++j) {
    double h = chordLength(k, j);
    if (s < h) return k + (j + s / h) / BezierPoint::kSamples;
    s -= h;
  }
  // Only a segment raised to the minimum length gets here: wait at its end.
  return k + 1;
}
