// The progress dialog while a motion's L2 file is written: the motion's lines
// again (not the last mecha copied) and a bar of the rows written, moved by
// the dialog's thread while the write runs on another; "n of N" on the status
// line for runs of several files. The long write is shown on a display of the
// test's own (Xvfb), its screenshots left in the build folder as
// progress-*.ppm; what the test asserts it reads back through the platform
// layer. On the same display the main window's status line is drawn with what
// a conversion came to (written, kept, not written), screenshots
// status-*.ppm.
#include "app/progress.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/appstate.h"
#include "app/conversioncontext.h"
#include "app/motionconversion.h"
#include "app/statusline.h"
#include "motionfile/motionwriter.h"
#include "platform/uibackend.h"
#include "resources/resources.h"
#include "tests/app/appfixture.h"
#include "tests/support/builtprogram.h"
#include "tests/support/generatedscene.h"
#include "tests/support/sourcetree.h"

#ifdef LADDER_HAVE_FLTK
#include <FL/Fl.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include "platform/fltkbackend.h"
#include "platform/fltkwidgets.h"
#include "tests/support/fltkwindows.h"
#endif

namespace {

using platform::TDialog;

// What the progress dialog showed each time its bar was set.
struct BarState {
  int rangeMax = 0;
  int position = 0;
  std::string status;
  std::string target;
  std::string source;
};

// A backend that draws through another and notes every change of a bar, with
// the dialog's lines as they were then.
class BarRecorder : public platform::UiBackend {
 public:
  explicit BarRecorder(platform::UiBackend& drawing) : drawing_(drawing) {}

  void windowCreated(platform::TWindow& window) override { drawing_.windowCreated(window); }
  void windowDestroyed(platform::TWindow& window) override { drawing_.windowDestroyed(window); }
  void windowShown(platform::TWindow& window, int showCommand) override { drawing_.windowShown(window, showCommand); }
  void windowMoved(platform::TWindow& window) override { drawing_.windowMoved(window); }
  void captionSet(platform::TWindow& window) override { drawing_.captionSet(window); }
  void iconSet(platform::TWindow& window, int iconId) override { drawing_.iconSet(window, iconId); }
  void windowActivated(platform::TWindow& window, bool foreground) override {
    drawing_.windowActivated(window, foreground);
  }
  void controlTextSet(TDialog& dialog, std::size_t controlIndex) override {
    drawing_.controlTextSet(dialog, controlIndex);
  }
  void controlValueSet(TDialog& dialog, std::size_t controlIndex) override {
    drawing_.controlValueSet(dialog, controlIndex);
    const platform::DialogControl& bar = dialog.Controls()[controlIndex];
    const auto text = [&dialog](int id) {
      const platform::DialogControl* line = dialog.FindControl(id);
      return line != nullptr ? platform::toUtf8(line->text) : std::string();
    };
    {
      const std::lock_guard<std::mutex> held(lock_);
      states_.push_back({bar.rangeMax, bar.position, text(kStatusLineId), text(kTargetLineId), text(kSourceLineId)});
      changed_.notify_all();
    }
    if (onSet) onSet(dialog, controlIndex);
  }
  void commandSent(platform::TWindow& window, int commandId) override { drawing_.commandSent(window, commandId); }
  int runMessageLoop(platform::TApplication& application) override { return drawing_.runMessageLoop(application); }
  void runModalDialog(TDialog& dialog) override { drawing_.runModalDialog(dialog); }
  int messageBox(platform::TWindow* owner, std::string_view text, std::string_view caption, unsigned type) override {
    return drawing_.messageBox(owner, text, caption, type);
  }
  int openFileDialog(platform::TWindow* parent, platform::TOpenSaveDialog::TData& data) override {
    return drawing_.openFileDialog(parent, data);
  }
  void beep() override { drawing_.beep(); }
  platform::WaitingMessages pumpWaitingMessages(platform::TWindow* owner) override {
    return drawing_.pumpWaitingMessages(owner);
  }
  bool bringProcessWindowToFront(long processId) override { return drawing_.bringProcessWindowToFront(processId); }
  platform::ScreenSize screenSize() override { return drawing_.screenSize(); }
  std::optional<int> startupShowCommand() override { return drawing_.startupShowCommand(); }

  std::vector<BarState> states() const {
    const std::lock_guard<std::mutex> held(lock_);
    return states_;
  }
  // Waits (from another thread) until the bar has stood at position; false
  // when it did not within a minute, which no working dialog comes near: a
  // dialog that never draws during the write fails instead of hanging.
  bool waitForPosition(int position) {
    std::unique_lock<std::mutex> held(lock_);
    return changed_.wait_for(held, std::chrono::minutes(1), [&] {
      for (const BarState& state : states_) {
        if (state.position == position) return true;
      }
      return false;
    });
  }

  // Called on the dialog's thread after each change, once it is noted.
  std::function<void(TDialog&, std::size_t)> onSet;

 private:
  platform::UiBackend& drawing_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<BarState> states_;
};

class ProgressBarTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    writeSampleInstallations();
  }
  void TearDown() override {
    // The dialog goes while its recorder still draws it.
    CloseProgressDialog();
    platform::setUiBackend(&script);
    AppTest::TearDown();
  }

  // A recorder drawing through drawing, installed as the backend; it stays
  // until the test's end.
  BarRecorder& recordThrough(platform::UiBackend& drawing) {
    recorder_ = std::make_unique<BarRecorder>(drawing);
    platform::setUiBackend(recorder_.get());
    return *recorder_;
  }

  // VIREV1\motion\LONG.FRM: objects over frames 1 to frames; its program path.
  std::string longMotion(int objects, int frames) const {
    temp.write("VIREV1\\motion\\LONG.FRM", generatedscene::frameFile(objects, frames));
    return temp.file("VIREV1\\motion\\LONG.FRM");
  }

  std::unique_ptr<BarRecorder> recorder_;

  static void expectMotionLines(const std::vector<BarState>& states) {
    for (const BarState& state : states) {
      EXPECT_EQ(state.status, "モーションファイルのコンバート中");
      EXPECT_EQ(state.target, "LONG.L2M");
      EXPECT_EQ(state.source, "LONG.FRM");
    }
  }

  // Every state within its range, the position never going back within one.
  static void expectBarGoesForward(const std::vector<BarState>& states) {
    for (std::size_t i = 0; i < states.size(); ++i) {
      EXPECT_GE(states[i].position, 0) << "state " << i;
      EXPECT_LE(states[i].position, states[i].rangeMax) << "state " << i;
      if (i > 0 && states[i].rangeMax == states[i - 1].rangeMax) {
        EXPECT_GE(states[i].position, states[i - 1].position) << "state " << i;
      }
    }
  }
};

TEST_F(ProgressBarTest, TheDialogsThreadMovesTheBarWhileTheWriteRunsOnAnotherThread) {
  BarRecorder& recorder = recordThrough(script);
  ASSERT_TRUE(OpenProgressDialog());
  const std::thread::id dialogThread = std::this_thread::get_id();
  std::thread::id writingThread;
  MotionWriteOptions given;
  given.threads = 3;

  const MotionWriteResult result = WriteShowingProgress(given, [&](const MotionWriteOptions& writing) {
    writingThread = std::this_thread::get_id();
    EXPECT_EQ(writing.threads, 3);
    if (writing.progress == nullptr) return MotionWriteFailure(EINVAL);
    writing.progress->rows = 10;
    writing.progress->written = 4;
    // The write goes on only once the dialog has shown where it stands.
    if (!recorder.waitForPosition(4)) return MotionWriteFailure(ETIMEDOUT);
    writing.progress->written = 10;
    return MotionWriteResult{};
  });
  EXPECT_TRUE(result.written());
  EXPECT_NE(writingThread, dialogThread);

  const std::vector<BarState> states = recorder.states();
  expectBarGoesForward(states);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back().rangeMax, 10);
  EXPECT_EQ(states.back().position, 10);
  const platform::DialogControl* bar = appState().ProgressDialog->FindControl(kProgressBarId);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->position, 10);
  EXPECT_EQ(bar->rangeMax, 10);
}

TEST_F(ProgressBarTest, WithoutTheDialogTheWriteRunsHereAsItIs) {
  const std::thread::id here = std::this_thread::get_id();
  bool ran = false;
  const MotionWriteResult result = WriteShowingProgress({}, [&](const MotionWriteOptions& writing) {
    ran = true;
    EXPECT_EQ(std::this_thread::get_id(), here);
    EXPECT_EQ(writing.progress, nullptr);
    return MotionWriteFailure(ENOSPC);
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(result.errorNumber, ENOSPC);
}

TEST_F(ProgressBarTest, TheWatchedWriteWritesTheSameBytesAndEndsWithTheBarFull) {
  const std::string source = longMotion(3, 3000);
  const std::string target = temp.file("L2\\motion\\LONG.L2M");
  ConversionContext& run = startRun();
  ASSERT_EQ(ConvertMotionFile(run, target, source).result, ConversionResult::kWritten);
  const std::string unwatched = temp.read("L2\\motion\\LONG.L2M");
  CloseProgressDialog();

  BarRecorder& recorder = recordThrough(script);
  ASSERT_TRUE(OpenProgressDialog());
  script.answerMessageBox(platform::kIdYes);  // the motion's overwrite question
  for (int i = 0; i < 2; ++i) script.answerMessageBox(platform::kIdYes);  // its two mechas
  ASSERT_EQ(ConvertMotionFile(run, target, source).result, ConversionResult::kWritten);
  EXPECT_EQ(temp.read("L2\\motion\\LONG.L2M"), unwatched);

  const std::vector<BarState> states = recorder.states();
  ASSERT_FALSE(states.empty());
  expectMotionLines(states);
  expectBarGoesForward(states);
  // The array body: the camera's table, one motion table per object, and a
  // parameter table for each object with units (every other one).
  EXPECT_EQ(states.back().rangeMax, 3000 * (1 + 3 + 2));
  EXPECT_EQ(states.back().position, states.back().rangeMax);
}

TEST_F(ProgressBarTest, TheStatusLineCountsTheFilesOfARunOfSeveral) {
  ASSERT_TRUE(OpenProgressDialog());
  SetProgressCount(2, 5);
  SetProgressLine(kStatusLineId, platform::sjis("モーションファイルのコンバート中"));
  SetProgressLine(kSourceLineId, "LONG.FRM");
  const TDialog& dialog = *appState().ProgressDialog;
  EXPECT_EQ(utf8(dialog.FindControl(kStatusLineId)->text), "モーションファイルのコンバート中 (2/5)");
  EXPECT_EQ(dialog.FindControl(kSourceLineId)->text, "LONG.FRM");
  // One file alone shows no count, nor does the next dialog.
  SetProgressCount(1, 1);
  SetProgressLine(kStatusLineId, "x");
  EXPECT_EQ(dialog.FindControl(kStatusLineId)->text, "x");
  SetProgressCount(3, 5);
  CloseProgressDialog();
  ASSERT_TRUE(OpenProgressDialog());
  SetProgressLine(kStatusLineId, "y");
  EXPECT_EQ(appState().ProgressDialog->FindControl(kStatusLineId)->text, "y");
}

#ifdef LADDER_HAVE_FLTK

// The display and the graphical backend, one for the test program (FLTK
// keeps one display per process).
class ProgressBarOnDisplayTest : public ProgressBarTest {
 protected:
  static void SetUpTestSuite() { display_.open(); }
  static void TearDownTestSuite() { display_.close(); }
  void SetUp() override {
    ProgressBarTest::SetUp();
    if (display_.backend() == nullptr) GTEST_SKIP() << "no Xvfb display for the graphical backend";
  }

  // The window's pixels as a PPM file in the build folder, for a person to
  // look at.
  static void screenshot(Fl_Window& window, const std::string& name) {
    window.make_current();
    std::unique_ptr<uchar[]> pixels(fl_read_image(nullptr, 0, 0, window.w(), window.h()));
    if (!pixels) return;
    std::ofstream out(buildFolder() / name, std::ios::binary);
    out << "P6\n" << window.w() << " " << window.h() << "\n255\n";
    out.write(reinterpret_cast<const char*>(pixels.get()), static_cast<std::streamsize>(window.w()) * window.h() * 3);
  }

  static SuiteDisplay display_;
};

SuiteDisplay ProgressBarOnDisplayTest::display_;

TEST_F(ProgressBarOnDisplayTest, ALongWriteShowsTheMotionsLinesAndABarOfTheRowsWritten) {
  for (const char* name : {"progress-during.ppm", "progress-end.ppm"}) {
    std::error_code ignored;
    std::filesystem::remove(buildFolder() / name, ignored);
  }
  constexpr int kObjects = 4;
  constexpr int kFrames = 300000;
  const std::string source = longMotion(kObjects, kFrames);
  ConversionContext& run = startRun();
  BarRecorder& recorder = recordThrough(*display_.backend());
  bool during = false;
  recorder.onSet = [&](TDialog& dialog, std::size_t index) {
    const platform::DialogControl& bar = dialog.Controls()[index];
    if (during || bar.position == 0 || bar.position == bar.rangeMax) return;
    if (Fl_Window* window = display_.backend()->windowOf(dialog)) screenshot(*window, "progress-during.ppm");
    during = true;
  };
  ASSERT_TRUE(OpenProgressDialog());
  ASSERT_EQ(ConvertMotionFile(run, temp.file("L2\\motion\\LONG.L2M"), source).result, ConversionResult::kWritten);

  const std::vector<BarState> states = recorder.states();
  ASSERT_FALSE(states.empty());
  expectMotionLines(states);
  expectBarGoesForward(states);
  const int rows = kFrames * (1 + kObjects + kObjects / 2);
  EXPECT_EQ(states.back().rangeMax, rows);
  EXPECT_EQ(states.back().position, rows);

  // The bar on the screen stands where the dialog's control says.
  TDialog& dialog = *appState().ProgressDialog;
  std::size_t index = 0;
  while (index < dialog.Controls().size() && dialog.Controls()[index].source.id != kProgressBarId) ++index;
  auto* bar = dynamic_cast<Fl_Progress*>(display_.backend()->controlOf(dialog, index));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->maximum(), static_cast<float>(rows));
  EXPECT_EQ(bar->value(), static_cast<float>(rows));
  if (Fl_Window* window = display_.backend()->windowOf(dialog)) {
    Fl::check();
    screenshot(*window, "progress-end.ppm");
  }
  std::cout << "bar states seen during the write: " << states.size() << "\n";
}

TEST_F(ProgressBarOnDisplayTest, TheMainWindowsStatusLineShowsWhatTheConversionCameTo) {
  platform::setUiBackend(display_.backend());
  auto frame = std::make_unique<platform::TFrameWindow>(
      nullptr, "KIRO-L1 to L2 Converter", std::make_unique<TDialog>(nullptr, kMainDialogResource), true);
  ASSERT_TRUE(frame->Create());
  frame->Show(platform::kSwShow);
  appState().MainFrameWindow = frame.get();
  auto& client = dynamic_cast<TDialog&>(*frame->GetClientWindow());
  std::size_t index = 0;
  while (index < client.Controls().size() && client.Controls()[index].source.id != kMainStatusLineId) ++index;
  auto* line = dynamic_cast<platform::StaticText*>(display_.backend()->controlOf(client, index));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), "");

  temp.write("L2\\motion\\SCENE.L2M", "twelve bytes");
  const std::string target = temp.file("L2\\motion\\SCENE.L2M");
  const struct {
    const char* name;
    ConversionOutcome outcome;
    const char* shown;
  } cases[] = {
      {"written", {ConversionResult::kWritten, {}, 0}, "モーション SCENE.L2M を書き込みました (12 バイト)"},
      {"kept", {ConversionResult::kKept, {}, 0}, "モーション SCENE.L2M はそのままです"},
      {"failed", {ConversionResult::kFailed, "x", ENOSPC}, "モーション SCENE.L2M を書き込めませんでした"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShowConversionStatus(ConvertedFile::kMotion, target, "SCENE.L2M", c.outcome);
    EXPECT_EQ(line->text(), c.shown);
    EXPECT_EQ(utf8(ConversionStatus()), c.shown);
    if (Fl_Window* window = display_.backend()->windowOf(*frame)) {
      // A moment for the window to be mapped and drawn; only the picture
      // depends on it.
      for (int i = 0; i < 10; ++i) Fl::wait(0.03);
      window->redraw();
      Fl::flush();
      screenshot(*window, std::string("status-") + c.name + ".ppm");
    }
  }
  appState().MainFrameWindow = nullptr;
  frame->Destroy();
}

#endif

}  // namespace
