// The motion conversion's stages on a generated scene: 50 objects over 2,000
// frames (and over 20,000 for the long write), half of them showing a mecha
// with units. Reading the frame file, evaluating every object on every frame
// frame by frame, writing the L2 motion file (on the writer's default threads
// and on one), the whole conversion, and writing the same number of bytes in a
// single write.
//
// Counters: object_frames/s (objects x frames per second of the stage), the
// bytes written, peak memory (the process's high-water mark, in KiB), for the
// writer the growth of memory during its first write (write_growth_KiB) and,
// for the writer and the conversion, the time as a multiple of the single
// write's (x_single_write).
// With LADDER_BENCH_OUTPUT set, the written motion file is copied to that path.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "config/settings.h"
#include "mecha/mechanic.h"
#include "mecha/modelstore.h"
#include "motion/motion.h"
#include "motionfile/framereader.h"
#include "motionfile/motionwriter.h"
#include "platform/files.h"
#include "tests/support/generatedscene.h"
#include "text/path.h"

namespace {

namespace fs = std::filesystem;

constexpr int kObjects = 50;
constexpr int kFrames = 2000;
// The long variant: memory must not grow with the frames.
constexpr int kLongFrames = 20000;

fs::path sourceTree() {
  if (const char* dir = std::getenv("LADDER_SOURCE_DIR"); dir != nullptr && *dir != '\0') return dir;
  return fs::path(__FILE__).parent_path().parent_path();
}

long peakMemoryKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A line "name: N kB" of /proc/self/status, in KiB; -1 without it.
long statusKiB(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
  }
  return -1;
}

// The growth of the process's memory while work runs, in KiB: its high-water
// mark, reset before (so that earlier stages hide nothing), over what it held.
template <class Work>
long memoryGrowthKiB(Work work) {
  std::ofstream("/proc/self/clear_refs") << "5";
  long before = statusKiB("VmRSS");
  work();
  return statusKiB("VmHWM") - before;
}

// The generated installation: the sample mechas in an L1 folder and the scene.
class Installation {
 public:
  Installation() {
    char pattern[] = "/tmp/ladder-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    root_ = pattern;
    fs::create_directories(root_ / "L1/mecha");
    fs::copy(sourceTree() / "examples/VIREV1/mecha", root_ / "L1/mecha", fs::copy_options::recursive);
    for (const char* folder : {"L2/mecha", "L2/connection", "L2/motion"}) fs::create_directories(root_ / folder);
    std::string base = platform::fromHostPath(root_.string()) + "\\";
    ToolsetSettings settings;
    settings.MechaDir = base + "L2\\mecha\\";
    settings.ConnectionDir = base + "L2\\connection\\";
    settings.MotionDir = base + "L2\\motion\\";
    settings.PartsDir = settings.SimplePartsDir = settings.ExecDir = base + "L1\\mecha\\";
    l1MechaDir = base + "L1\\mecha\\";
    frameFile = base + "SCENE.FRM";
    longFrameFile = base + "LONG.FRM";
    target = base + "L2\\motion\\SCENE.L2M";
    longTarget = base + "L2\\motion\\LONG.L2M";
    single = base + "L2\\motion\\SINGLE.TXT";
    conversion = conversionSettingsOf(settings);
    writeFrameFiles();
  }
  ~Installation() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  Path searchPath() const {
    Path path;
    path.useSettings(conversion);
    path.append(l1MechaDir);
    return path;
  }

  ConversionSettings conversion;  // what the stages read and write with
  ModelStore models;              // kept from reading to reading, as in a run
  std::string l1MechaDir;
  std::string frameFile;
  std::string longFrameFile;  // kLongFrames frames
  std::string target;
  std::string longTarget;
  std::string single;

 private:
  void writeFrameFiles() {
    std::ofstream(root_ / "SCENE.FRM", std::ios::binary) << generatedscene::frameFile(kObjects, kFrames);
    std::ofstream(root_ / "LONG.FRM", std::ios::binary) << generatedscene::frameFile(kObjects, kLongFrames);
  }

  fs::path root_;
};

Installation& installation() {
  static Installation instance;
  return instance;
}

// The scene the reader returns, released at the end of a stage.
struct ReadScene {
  explicit ReadScene(int frames = kFrames) {
    Installation& files = installation();
    FrameFileResult read = ReadFrameFile(frames == kFrames ? files.frameFile : files.longFrameFile, files.searchPath(),
                                         files.conversion, files.models);
    if (read.lastFrame != frames) std::abort();
    scene = std::move(read.scene);
  }
  std::optional<Scene> scene;
};

void setObjectFrames(benchmark::State& state, int frames = kFrames) {
  state.counters["object_frames/s"] =
      benchmark::Counter(static_cast<double>(kObjects) * frames, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_KiB"] = static_cast<double>(peakMemoryKiB());
}


// The bytes of block in one write through the same committing writer; its
// time in seconds.
double singleWrite(const std::string& block) {
  auto start = std::chrono::steady_clock::now();
  platform::TextWriter out(installation().single);
  out.write(block);
  if (!out.commit()) std::abort();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReadFrameFile(benchmark::State& state) {
  { ReadScene warm; }  // the mecha cache holds the two designs from here on
  for (auto _ : state) {
    ReadScene read;
    benchmark::DoNotOptimize(read.scene->objects());
  }
  setObjectFrames(state);
}

// Every object on every frame through Motion::evaluate, twice for a mecha with
// units (its motion and its parameter table), and the camera with its target:
// the evaluation a writer frame by frame would make.
void BM_Evaluate(benchmark::State& state) {
  ReadScene read;
  for (auto _ : state) {
    for (int f = 1; f <= kFrames; ++f) read.scene->camera().evaluate(f);
    for (Motion* o = read.scene->objects(); o != nullptr; o = o->next) {
      bool units = o->mecha && o->mecha->hasUnits();
      for (int f = o->firstFrame; f <= o->lastFrame; ++f) o->evaluate(f);
      if (units) {
        for (int f = o->firstFrame; f <= o->lastFrame; ++f) o->evaluate(f);
      }
    }
    benchmark::DoNotOptimize(read.scene->camera().position);
  }
  setObjectFrames(state);
}

// Arguments: the writer's threads (0: its default) and the frames.
void BM_WriteMotionFile(benchmark::State& state) {
  // The writer on this many threads (0: as many as it chooses).
  const MotionWriteOptions writing{.threads = static_cast<int>(state.range(0))};
  const int frames = static_cast<int>(state.range(1));
  const std::string& target = frames == kFrames ? installation().target : installation().longTarget;
  ReadScene read(frames);
  // Streamed output: the first write's growth does not depend on the frames.
  long growth = memoryGrowthKiB([&] {
    if (!WriteMotionFile(*read.scene, installation().conversion, target, writing)) std::abort();
  });
  // A copy of the file for comparing the output of two builds byte by byte.
  if (const char* keep = std::getenv("LADDER_BENCH_OUTPUT"); keep != nullptr && *keep != '\0' && frames == kFrames) {
    fs::copy_file(platform::toHostPath(target), keep, fs::copy_options::overwrite_existing);
  }
  std::string block(fs::file_size(platform::toHostPath(target)), 'x');

  double writerSeconds = 0;
  double singleSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!WriteMotionFile(*read.scene, installation().conversion, target, writing)) std::abort();
    writerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    state.PauseTiming();
    singleSeconds += singleWrite(block);
    state.ResumeTiming();
  }
  state.counters["object_frames/s"] =
      benchmark::Counter(static_cast<double>(kObjects) * frames, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes"] = static_cast<double>(block.size());
  state.counters["peak_KiB"] = static_cast<double>(peakMemoryKiB());
  state.counters["write_growth_KiB"] = static_cast<double>(growth);
  state.counters["x_single_write"] = writerSeconds / singleSeconds;
}

// The whole conversion of the motion: the frame file read, the L2 motion
// written; its time as a multiple of a single write of the file's bytes.
void BM_Convert(benchmark::State& state) {
  { ReadScene warm; }
  std::string block;
  double convertSeconds = 0;
  double singleSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    {
      ReadScene read;
      if (!WriteMotionFile(*read.scene, installation().conversion, installation().target)) std::abort();
    }
    convertSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    state.PauseTiming();
    if (block.empty()) block.assign(fs::file_size(platform::toHostPath(installation().target)), 'x');
    singleSeconds += singleWrite(block);
    state.ResumeTiming();
  }
  setObjectFrames(state);
  state.counters["x_single_write"] = convertSeconds / singleSeconds;
}

// The same number of bytes in one write through the same committing writer.
void BM_SingleWrite(benchmark::State& state) {
  ReadScene read;
  if (!WriteMotionFile(*read.scene, installation().conversion, installation().target)) std::abort();
  std::string block(fs::file_size(platform::toHostPath(installation().target)), 'x');
  for (auto _ : state) {
    platform::TextWriter out(installation().single);
    out.write(block);
    if (!out.commit()) std::abort();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(block.size()));
}

BENCHMARK(BM_ReadFrameFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Evaluate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteMotionFile)
    ->ArgNames({"threads", "frames"})
    ->Args({0, kFrames})
    ->Args({1, kFrames})
    ->Args({0, kLongFrames})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
