// The exact formatter against snprintf on the conversions the L2 motion file
// is made of, with values like the file's: coordinates for "%5.0lf", angles for
// "%8.3lf", scales for "%14.12lf", frame numbers for "%d".
//
// Counter: s_per_number, the time of one conversion (the format string
// parsed each time, as the writer does).
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "motionfile/rowformat.h"
#include "platform/numberformat.h"

namespace {

constexpr int kValues = 4096;

struct Conversion {
  const char* format;
  double low;
  double high;
  bool integer;
};

constexpr Conversion kConversions[] = {
    {"%5.0lf", -5000.0, 5000.0, false},
    {"%8.3lf", -180.0, 180.0, false},
    {"%14.12lf", 0.0, 2.0, false},
    {"%d", 1.0, 20000.0, true},
};

std::vector<double> valuesFor(const Conversion& conversion) {
  std::mt19937_64 random(99);
  std::uniform_real_distribution<double> value(conversion.low, conversion.high);
  std::vector<double> values(kValues);
  for (double& v : values) v = conversion.integer ? static_cast<int>(value(random)) : value(random);
  return values;
}

void exact(std::string& text, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  if (!platform::appendFormatted(text, format, args)) std::abort();
  va_end(args);
}

void setPerNumber(benchmark::State& state) {
  state.counters["s_per_number"] = benchmark::Counter(
      1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations());
}

void BM_ExactFormatter(benchmark::State& state) {
  const Conversion& conversion = kConversions[state.range(0)];
  const std::vector<double> values = valuesFor(conversion);
  std::string text;
  text.reserve(64);
  std::size_t i = 0;
  for (auto _ : state) {
    text.clear();
    const double value = values[i++ % kValues];
    if (conversion.integer) {
      exact(text, conversion.format, static_cast<int>(value));
    } else {
      exact(text, conversion.format, value);
    }
    benchmark::DoNotOptimize(text.data());
  }
  state.SetLabel(conversion.format);
  setPerNumber(state);
}

void BM_Snprintf(benchmark::State& state) {
  const Conversion& conversion = kConversions[state.range(0)];
  const std::vector<double> values = valuesFor(conversion);
  char text[64];
  std::size_t i = 0;
  for (auto _ : state) {
    const double value = values[i++ % kValues];
    if (conversion.integer) {
      std::snprintf(text, sizeof text, conversion.format, static_cast<int>(value));
    } else {
      std::snprintf(text, sizeof text, conversion.format, value);
    }
    benchmark::DoNotOptimize(text);
  }
  state.SetLabel(conversion.format);
  setPerNumber(state);
}

// A row of an object's motion table, as the writer makes it: positions,
// angles in degrees and scales; s_per_number is the time per row over its
// nine numbers.
void BM_MotionRow(benchmark::State& state) {
  constexpr StaticRowFormat<"\n  %5.0lf,%5.0lf,%5.0lf, %8.3lf,%7.3lf,%7.3lf, %5.3lf,%5.3lf,%5.3lf"> row;
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> position(-5000.0, 5000.0);
  std::uniform_real_distribution<double> angle(-180.0, 180.0);
  std::uniform_real_distribution<double> scale(0.5, 2.0);
  std::vector<double> values(kValues * 9);
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = i % 9 < 3 ? position(random) : i % 9 < 6 ? angle(random) : scale(random);
  }
  BlockText text;
  std::size_t i = 0;
  for (auto _ : state) {
    if (i % 256 == 0) text.clear();
    const double* v = &values[(i++ % kValues) * 9];
    row.append(text, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    benchmark::DoNotOptimize(text.view().data());
  }
  state.counters["s_per_number"] = benchmark::Counter(
      9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ExactFormatter)->DenseRange(0, 3);
BENCHMARK(BM_MotionRow);
BENCHMARK(BM_Snprintf)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
