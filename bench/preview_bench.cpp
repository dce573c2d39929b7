// The preview's drawing on the conversion's benchmark scene: 50 objects over
// 2,000 frames, half of them a mecha with units, the camera travelling round
// them. A frame drawn at 640x480 into pixels as the window shows them, the
// same frame encoded as PNG, the frame shown in the preview window (on the
// display DISPLAY names, such as a virtual one: Xvfb :99 & DISPLAY=:99), and a
// contact sheet of twelve frames.
//
// Counters: frames/s of the frame benchmarks; the sheet's time is its own.
// With LADDER_BENCH_SCENE set to a folder that does not exist yet, the
// generated installation is kept there (L1/motion/SCENE.FRM and the sample's
// mechas), to look at with `ladder preview`.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/scenefolder.h"
#include "app/conversioncontext.h"
#include "app/conversionprompts.h"
#include "app/previewimage.h"
#include "app/previewscene.h"
#include "config/l1installation.h"
#include "config/settings.h"
#include "platform/hostpath.h"
#include "platform/ui.h"
#include "tests/support/generatedscene.h"

#ifdef LADDER_HAVE_FLTK
#include <FL/Fl.H>
#include <FL/x.H>

#include "platform/fltkpreview.h"
#include "platform/fltkx11.h"
#endif


namespace {

namespace fs = std::filesystem;

constexpr int kObjects = 50;
constexpr int kFrames = 2000;

fs::path sourceTree() {
  if (const char* dir = std::getenv("LADDER_SOURCE_DIR"); dir != nullptr && *dir != '\0') return dir;
  return fs::path(__FILE__).parent_path().parent_path();
}

class Unasked : public ConversionPrompts {
 public:
  int askOverwrite(ConvertedFile, std::string_view, const std::string&) override { return platform::kIdCancel; }
  void reportFailure(const std::string&) override {}
};

// The sample's mechas in an L1 folder, the generated scene beside them, and
// the motion read for the preview.
class Installation {
 public:
  Installation() {
    root_ = bench::sceneFolder(keep_);
    fs::create_directories(root_ / "L1/mecha");
    fs::create_directories(root_ / "L1/motion");
    fs::copy(sourceTree() / "examples/VIREV1/mecha", root_ / "L1/mecha", fs::copy_options::recursive);
    for (const char* folder : {"L2/mecha", "L2/connection", "L2/motion", "L2/parts"}) fs::create_directories(root_ / folder);
    std::ofstream(root_ / "L1/motion/SCENE.FRM", std::ios::binary) << generatedscene::frameFile(kObjects, kFrames);
    const std::string base = platform::fromHostPath(root_.string()) + "\\";
    ToolsetSettings settings;
    settings.MechaDir = base + "L2\\mecha\\";
    settings.ConnectionDir = base + "L2\\connection\\";
    settings.MotionDir = base + "L2\\motion\\";
    settings.PartsDir = settings.SimplePartsDir = settings.ExecDir = base + "L2\\parts\\";
    L1Installation l1{base + "L1\\mecha\\", base + "L1\\motion\\", 0};
    run_ = std::make_unique<ConversionContext>(settings, l1, prompts_, nullptr);
    std::string problem;
    motion = PreviewMotion::read(*run_, base + "L1\\motion\\SCENE.FRM", problem);
    if (!motion || motion->frameCount() != kFrames || !motion->missingMechas().empty()) {
      std::fprintf(stderr, "the benchmark scene cannot be previewed: %s\n", problem.c_str());
      std::abort();
    }
  }
  ~Installation() {
    motion.reset();
    run_.reset();
    if (keep_) return;
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  std::unique_ptr<PreviewMotion> motion;

 private:
  fs::path root_;
  bool keep_ = false;
  Unasked prompts_;
  std::unique_ptr<ConversionContext> run_;
};

Installation& installation() {
  static Installation instance;
  return instance;
}

// Frames one after another, as a slider dragged or the motion played.
void BM_PreviewFramePixels(benchmark::State& state) {
  PreviewMotion& motion = *installation().motion;
  int frame = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(drawPreviewPixels(motion, frame, 640, 480).data());
    frame = frame % kFrames + 1;
  }
  state.counters["frames/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PreviewFramePng(benchmark::State& state) {
  PreviewMotion& motion = *installation().motion;
  int frame = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(drawPreviewImage(motion, frame, PreviewLayout{}, PreviewImageFormat::kPng));
    frame = frame % kFrames + 1;
  }
  state.counters["frames/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

#ifdef LADDER_HAVE_FLTK
// Frames one after another in the window, each drawn and on the server
// before the next.
void BM_PreviewWindow(benchmark::State& state) {
  // FLTK keeps one display for the process: opened once, for every run.
  static const bool opened = [] {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0' && platform::openFltkDisplay(display);
  }();
  if (!opened) {
    state.SkipWithError("no display: run with DISPLAY naming one (Xvfb :99 & DISPLAY=:99)");
    return;
  }
  PreviewMotion& motion = *installation().motion;
  const platform::PreviewPainter paint = [&motion](int frame, int width, int height) {
    return drawPreviewPixels(motion, frame, width, height);
  };
  {
    platform::PreviewWindow window({"SCENE.FRM", kFrames, 1, 640, 480}, paint);
    window.show();
    platform::waitUntilDrawn(window, 10.0);
    int frame = 1;
    for (auto _ : state) {
      window.show(frame);
      Fl::flush();
      XSync(fl_display, False);
      frame = frame % kFrames + 1;
    }
    window.hide();
    Fl::flush();
  }
  state.counters["frames/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PreviewWindow)->Unit(benchmark::kMillisecond);
#endif

// Twelve frames of the 2,000 on one 640x480 sheet, written as PNG and as SVG.
void BM_PreviewSheet(benchmark::State& state) {
  PreviewMotion& motion = *installation().motion;
  const PreviewImageFormat format = state.range(0) == 0 ? PreviewImageFormat::kPng : PreviewImageFormat::kSvg;
  for (auto _ : state) {
    benchmark::DoNotOptimize(drawPreviewImage(motion, 1, PreviewLayout{640, 480, 4, 3}, format));
  }
  state.SetLabel(state.range(0) == 0 ? "png" : "svg");
}

}  // namespace

BENCHMARK(BM_PreviewFramePixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewFramePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewSheet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
