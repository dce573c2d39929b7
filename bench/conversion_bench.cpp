// The motion conversion's stages on a generated scene: 50 objects over 2,000
// frames, half of them showing a mecha with units. Reading the frame file,
// evaluating every object on every frame as the writer does, writing the L2
// motion file, and writing the same number of bytes in a single write.
//
// Counters: object_frames/s (objects x frames per second of the stage), the
// bytes written, peak memory (the process's high-water mark, in KiB) and, for
// the writer, its time as a multiple of the single write's. With
// LADDER_BENCH_OUTPUT set, the written motion file is copied to that path.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "config/settings.h"
#include "mecha/mechanic.h"
#include "motion/bezier.h"
#include "motion/motion.h"
#include "motionfile/framereader.h"
#include "motionfile/motionwriter.h"
#include "platform/files.h"
#include "text/path.h"

namespace {

namespace fs = std::filesystem;

constexpr int kObjects = 50;
constexpr int kFrames = 2000;
constexpr int kSegments = 8;
constexpr double kPi = 3.14159265358979323846;

fs::path sourceTree() {
  if (const char* dir = std::getenv("LADDER_SOURCE_DIR"); dir != nullptr && *dir != '\0') return dir;
  return fs::path(__FILE__).parent_path().parent_path();
}

long peakMemoryKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A closed loop of kSegments segments round the origin.
Bezier loopPath(double radius, double height) {
  auto at = [&](int k) {
    double a = 2.0 * kPi * k / kSegments;
    return Vec3d{radius * std::cos(a), radius * std::sin(a), height + 50.0 * std::sin(3.0 * a)};
  };
  auto tangent = [&](int k) {
    double a = 2.0 * kPi * k / kSegments;
    return Vec3d{-std::sin(a), std::cos(a), 0.0} * (radius * 2.0 * kPi / kSegments / 3.0);
  };
  Bezier path(at(0));
  for (int k = 1; k <= kSegments; ++k) path.appendSegment(at(k - 1) + tangent(k - 1), at(k) - tangent(k), at(k));
  return path;
}

std::string polygon(const Bezier& path) {
  std::string text = "\tBezier:\r\n";
  auto points = path.points();
  char line[128];
  for (int i = 0; i <= 3 * path.segmentCount(); ++i) {
    std::snprintf(line, sizeof line, "\t\t( %.0f %.0f %.0f )\r\n", points[i].x, points[i].y, points[i].z);
    text += line;
  }
  return text;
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
    ToolsetSettings& settings = toolsetSettings();
    settings.MechaDir = base + "L2\\mecha\\";
    settings.ConnectionDir = base + "L2\\connection\\";
    settings.MotionDir = base + "L2\\motion\\";
    settings.PartsDir = settings.SimplePartsDir = settings.ExecDir = base + "L1\\mecha\\";
    l1MechaDir = base + "L1\\mecha\\";
    frameFile = base + "SCENE.FRM";
    target = base + "L2\\motion\\SCENE.L2M";
    single = base + "L2\\motion\\SINGLE.TXT";
    conversion = conversionSettingsOf(settings);
    writeFrameFile();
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
  std::string l1MechaDir;
  std::string frameFile;
  std::string target;
  std::string single;

 private:
  void writeFrameFile() {
    std::ostringstream text;
    text << "/*\t\t\t\t\t\t\tKIRO-L1 Motion Editor\r\n                                  Version 1.10(:\r\n";
    text << "Frame: 1 " << kFrames << "\r\nLight: ( -50 -30 -80 )\r\n";
    Bezier cameraPath = loopPath(4000, 1500);
    text << "Motion: 0\r\n\tMechanic: CAMERA\r\n" << polygon(cameraPath);
    text << "\tPosition:\r\n\t\t1 0 0 1\r\n\t\t" << kFrames << " " << cameraPath.totalLength() << " 0 1\r\n";
    text << "Motion: 0\r\n\tMechanic: TARGET\r\n\tBezier:\r\n\t\t( 0 0 100 )\r\n";
    for (int i = 0; i < kObjects; ++i) {
      bool units = i % 2 == 0;
      Bezier path = loopPath(500.0 + 40.0 * i, 10.0 * i);
      double length = path.totalLength();
      text << "Motion: 0\r\n\tMechanic: " << (units ? "ROBO.FSC" : "vehicles\\CAR.FSC") << "\r\n";
      text << "\tFrame: 1 " << kFrames << "\r\n" << polygon(path);
      text << "\tPosition:\r\n";
      for (int k = 0; k <= 4; ++k) {
        int frame = 1 + k * (kFrames - 1) / 4;
        text << "\t\t" << frame << " " << length * k / 4 << (k == 2 ? " 1 0.5 1.5" : " 0 1") << "\r\n";
      }
      text << "\tDirection:\r\n\t\t1 ( 0 0 0 ) 0 Forward\r\n\t\t1000 ( 0 0 0 ) 0 Forward\r\n\t\t1500 ( 0 30 0 ) 0\r\n"
           << "\t\t" << kFrames << " ( 0 0 90 ) 0\r\n";
      text << "\tScale:\r\n\t\t1 ( 1 1 1 )\r\n\t\t" << kFrames << " ( 1.5 1.5 1.5 )\r\n";
      if (units) {
        text << "\tParameter:\r\n";
        for (int frame = 1; frame <= kFrames; frame += 250) {
          int swing = (frame / 250) % 2 == 0 ? 60 : -60;
          text << "\t\t" << frame << " ( 1 4 ( 0 0 60 ) ( 0 0 0 ) ( 0 0 0 ) ( " << swing << " 0 0 ) ( " << -swing
               << " 0 0 ) )\r\n";
        }
      }
    }
    text << ":)*/\r\n";
    std::ofstream(root_ / "SCENE.FRM", std::ios::binary) << text.str();
  }

  fs::path root_;
};

Installation& installation() {
  static Installation instance;
  return instance;
}

// The scene the reader returns, released at the end of a stage.
struct ReadScene {
  ReadScene() {
    const Installation& files = installation();
    FrameFileResult read = ReadFrameFile(files.frameFile, files.searchPath(), files.conversion);
    if (read.lastFrame != kFrames) std::abort();
    scene = std::move(read.scene);
  }
  std::optional<Scene> scene;
};

void setObjectFrames(benchmark::State& state) {
  state.counters["object_frames/s"] =
      benchmark::Counter(static_cast<double>(kObjects) * kFrames, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_KiB"] = static_cast<double>(peakMemoryKiB());
}

void BM_ReadFrameFile(benchmark::State& state) {
  { ReadScene warm; }  // the mecha cache holds the two designs from here on
  for (auto _ : state) {
    ReadScene read;
    benchmark::DoNotOptimize(read.scene->objects());
  }
  setObjectFrames(state);
}

// Every object on every frame, twice for a mecha with units (its motion and
// its parameter table), and the camera with its target, as the writer does.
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

void BM_WriteMotionFile(benchmark::State& state) {
  ReadScene read;
  // The high-water mark before and after the first write: streamed output
  // leaves it where reading put it, whatever the number of frames.
  long peakBefore = peakMemoryKiB();
  if (!WriteMotionFile(*read.scene, installation().conversion, installation().target)) std::abort();
  long peakAfter = peakMemoryKiB();
  // A copy of the file for comparing the output of two builds byte by byte.
  if (const char* keep = std::getenv("LADDER_BENCH_OUTPUT"); keep != nullptr && *keep != '\0') {
    fs::copy_file(platform::toHostPath(installation().target), keep, fs::copy_options::overwrite_existing);
  }
  std::string block(fs::file_size(platform::toHostPath(installation().target)), 'x');

  double writerSeconds = 0;
  double singleSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!WriteMotionFile(*read.scene, installation().conversion, installation().target)) std::abort();
    writerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    state.PauseTiming();
    start = std::chrono::steady_clock::now();
    platform::TextWriter out(installation().single);
    out.write(block);
    if (!out.commit()) std::abort();
    singleSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.ResumeTiming();
  }
  state.counters["object_frames/s"] =
      benchmark::Counter(static_cast<double>(kObjects) * kFrames, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes"] = static_cast<double>(block.size());
  state.counters["peak_KiB"] = static_cast<double>(peakAfter);
  state.counters["write_growth_KiB"] = static_cast<double>(peakAfter - peakBefore);
  state.counters["x_single_write"] = writerSeconds / singleSeconds;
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
BENCHMARK(BM_WriteMotionFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
