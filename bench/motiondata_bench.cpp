// Per-frame cost of MotionData::evaluate on a long path with busy tracks.
#include <benchmark/benchmark.h>

#include <cmath>

#include "motion/motiondata.h"

namespace {

constexpr int kSegments = 200;
constexpr int kKeysPerTrack = 50;
constexpr int kFrames = 997;  // not a multiple of the key spacing

// A path that winds up and down over 200 segments of a few hundred units each.
Bezier windingPath() {
  Bezier path({0, 0, 0});
  for (int k = 1; k <= kSegments; ++k) {
    double x = 400.0 * k;
    double y = 300.0 * std::sin(0.37 * k);
    double z = 50.0 * std::cos(0.11 * k);
    double previousY = 300.0 * std::sin(0.37 * (k - 1));
    path.appendSegment({x - 267, previousY + 80, z}, {x - 133, y - 80, z}, {x, y, z});
  }
  return path;
}

MechanicParameter poseFor(int key) {
  MechanicParameter pose;
  pose.append({10.0 * key, 0, 0});
  pose.append({0, 5.0 * key, 0});
  for (int part = 0; part < 12; ++part) pose.append({0.01 * key, 0.02 * part, 0.03 * (key + part)});
  pose.positionCount = 2;
  pose.rotationCount = pose.count - 2;
  return pose;
}

void fillTracks(MotionData& data) {
  // Keys strictly inside (0, 1); the default keys at both ends stay.
  for (int i = 1; i < kKeysPerTrack - 1; ++i) {
    double t = static_cast<double>(i) / (kKeysPerTrack - 1);
    double s = t + 0.02 * std::sin(3.0 * i);
    data.positionTrack().setPositionKey(t, s, i % 3 == 0 ? kAutomatic : 1.0, i % 4 == 0 ? kAutomatic : 0.8);
    // Every third direction key is fixed, the rest follow the path.
    data.directionTrack().setKey(t, {0.1 * std::sin(i), 0.05 * i, 0.2 * i}, i % 3 == 0 ? MotionData::kFixed
                                                                                      : MotionData::kForward);
    data.scaleTrack().setKey(t, {1.0 + 0.01 * i, 1.0, 1.0 - 0.005 * i});
    data.parameterTrack().setKey(t, poseFor(i));
  }
  data.parameterTrack().setValue(0.0, poseFor(0));
  data.parameterTrack().setValue(1.0, poseFor(kKeysPerTrack));
  data.propagateDirections();
}

void BM_MotionDataEvaluate(benchmark::State& state) {
  MotionData data(windingPath());
  fillTracks(data);
  Vec3d position, rotation, scale;
  MechanicParameter parameter;
  int frame = 0;
  for (auto _ : state) {
    double t = static_cast<double>(frame) / (kFrames - 1);
    data.evaluate(t, position, rotation, scale, parameter);
    benchmark::DoNotOptimize(position);
    benchmark::DoNotOptimize(rotation);
    benchmark::DoNotOptimize(scale);
    benchmark::DoNotOptimize(parameter.entries.get());
    if (++frame == kFrames) frame = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("evaluations/s = items_per_second");
}
BENCHMARK(BM_MotionDataEvaluate);

}  // namespace

BENCHMARK_MAIN();
