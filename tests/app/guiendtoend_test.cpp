// The built program with its graphical backend on an X server of the test's
// own, driven from outside as a user would with mouse and keyboard (xdotool):
// the sample motion is chosen in the file dialog and converted, converted
// again with Yes at the overwrite question, and the program ends at its
// "終了" button with status 0. Screenshots of the main window, the file
// dialog, the progress dialog (when it is caught) and the message box are
// left in the build folder as gui-*.png. The test is skipped where Xvfb,
// xdotool or ImageMagick's import is not installed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/sourcetree.h"
#include "tests/support/xserver.h"
#include "tests/support/builtprogram.h"

namespace {

namespace fs = std::filesystem;

const char* const kMainTitle = "KIRO-L1 to L2 Converter";

// A shown top-level window of the program.
struct ShownWindow {
  std::string id;
  std::string name;
  int width = 0;
  int height = 0;
};

class GuiEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string xvfb = programOnPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (programOnPath("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    if (programOnPath("import").empty()) GTEST_SKIP() << "ImageMagick's import is not installed";
#ifndef LADDER_HAVE_FLTK
    GTEST_SKIP() << "built without the graphical backend";
#endif
    ASSERT_TRUE(fs::exists(buildFolder() / "ladder")) << "the program is not built";
    char pattern[] = "/tmp/ladder-gui-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::copy(sourceTree() / "examples", root_, fs::copy_options::recursive);
    fs::create_symlink(buildFolder() / "ladder", root_ / "L2/ladder");
    std::ofstream(root_ / "lsan.supp") << kXLibraryLeaks << "leak:libfltk\n";
    for (const char* name : {"gui-main.png", "gui-filedialog.png", "gui-progress.png", "gui-messagebox.png"}) {
      std::error_code ignored;
      fs::remove(buildFolder() / name, ignored);
    }
    server_ = std::make_unique<XvfbServer>(xvfb);
    if (server_->display().empty()) GTEST_SKIP() << "Xvfb did not start";
  }

  void TearDown() override {
    if (program_ > 0) {
      ::kill(program_, SIGKILL);
      ::waitpid(program_, nullptr, 0);
    }
    server_.reset();
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }

  // Output of a command run with the test's display; no command may hang the test.
  std::string run(const std::string& command, int* status = nullptr) {
    const std::string line = "DISPLAY=" + server_->display() + " timeout 20 " + command + " 2>/dev/null";
    std::string output;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[512];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
    const int result = ::pclose(pipe);
    if (status != nullptr) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
  }

  void start() {
    program_ = ::fork();
    if (program_ == 0) {
      ::chdir((root_ / "L2").c_str());
      int null = ::open("/dev/null", O_RDONLY);
      int out = ::open((root_ / "output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(null, STDIN_FILENO);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      ::setenv("DISPLAY", server_->display().c_str(), 1);
      ::unsetenv("WAYLAND_DISPLAY");
      ::setenv("LSAN_OPTIONS", ("suppressions=" + (root_ / "lsan.supp").string()).c_str(), 1);
      ::execl("./ladder", "ladder", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_GT(program_, 0);
  }

  // How long a wait for the program's windows or its end may take: on a
  // loaded machine the program and each look at the display are slow. A wait
  // ends as soon as what it waits for is there.
  static constexpr auto kPatience = std::chrono::seconds(120);

  // The program's exit status once it has ended, waiting a while for it.
  std::optional<int> ended() {
    for (const auto end = std::chrono::steady_clock::now() + kPatience; std::chrono::steady_clock::now() < end;) {
      int status = 0;
      if (::waitpid(program_, &status, WNOHANG) == program_) {
        program_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
  }

  bool running() {
    int status = 0;
    return program_ > 0 && ::waitpid(program_, &status, WNOHANG) == 0;
  }

  // The windows shown now. (A window may go while it is looked at; it is
  // left out then.)
  std::vector<ShownWindow> shownWindows() {
    std::vector<ShownWindow> windows;
    // Every window of the program has the class its desktop entry names.
    std::istringstream ids(run("xdotool search --onlyvisible --class Ladder"));
    for (std::string id; ids >> id;) {
      ShownWindow window;
      window.id = id;
      int status = 0;
      std::istringstream geometry(run("xdotool getwindowgeometry --shell " + id, &status));
      if (status != 0) continue;
      for (std::string line; std::getline(geometry, line);) {
        if (line.rfind("WIDTH=", 0) == 0) window.width = std::atoi(line.c_str() + 6);
        if (line.rfind("HEIGHT=", 0) == 0) window.height = std::atoi(line.c_str() + 7);
      }
      std::string name = run("xdotool getwindowname " + id, &status);
      if (status != 0) continue;
      while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
      window.name = name;
      if (window.width > 0 && window.height > 0) windows.push_back(window);
    }
    return windows;
  }

  // Looks at the shown windows until one is as wanted (the program keeps running).
  std::optional<ShownWindow> waitFor(const std::function<bool(const std::vector<ShownWindow>&, ShownWindow&)>& wanted,
                                     const std::function<void(const std::vector<ShownWindow>&)>& meanwhile = {}) {
    for (const auto end = std::chrono::steady_clock::now() + kPatience;
         std::chrono::steady_clock::now() < end && running();) {
      const std::vector<ShownWindow> windows = shownWindows();
      ShownWindow found;
      if (wanted(windows, found)) return found;
      if (meanwhile) meanwhile(windows);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
  }

  // The main window alone on the screen, of its first size (message boxes
  // have its caption too), seen twice in a row; with a condition of the
  // program's files besides, once that holds as well. Windows other than the
  // main window seen meanwhile are handed to the observer.
  std::optional<ShownWindow> waitForMainWindowAlone(
      const std::function<bool()>& filesReady = {},
      const std::function<void(const std::vector<ShownWindow>&)>& meanwhile = {}) {
    std::string seen;
    return waitFor(
        [&](const std::vector<ShownWindow>& windows, ShownWindow& found) {
          const bool alone = windows.size() == 1 && windows.front().name == kMainTitle &&
                             (mainWidth_ == 0 ||
                              (windows.front().width == mainWidth_ && windows.front().height == mainHeight_)) &&
                             (!filesReady || filesReady());
          if (!alone) {
            seen.clear();
            return false;
          }
          if (seen != windows.front().id) {
            seen = windows.front().id;
            return false;
          }
          found = windows.front();
          return true;
        },
        meanwhile);
  }

  // A shown window other than the main window.
  std::optional<ShownWindow> waitForOtherWindow(const std::string& mainId) {
    return waitFor([&](const std::vector<ShownWindow>& windows, ShownWindow& found) {
      for (const ShownWindow& window : windows) {
        if (window.id != mainId && !(window.name == kMainTitle && window.width == mainWidth_ &&
                                     window.height == mainHeight_)) {
          found = window;
          return true;
        }
      }
      return false;
    });
  }

  // Clicks the main window's button N (1 to 3) at its centre: the buttons
  // stand one below the other, 24 of the dialog's 100 units apart. The move
  // and the click go to the server in order on one connection. (xdotool's
  // --sync would wait for a pointer movement that never comes when the
  // pointer is there already, as at the second conversion's click: 15
  // seconds on an idle machine, and past the command's time limit on a
  // loaded one, so that the click was never sent.)
  void pressMainButton(const ShownWindow& main, int n) {
    const int x = main.width / 2;
    const int y = main.height * (14 + 24 * (n - 1)) / 100;
    run("xdotool mousemove --window " + main.id + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  }

  void screenshot(const ShownWindow& window, const std::string& name) {
    // The window is given a moment to paint itself first.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run("import -window " + window.id + " '" + (buildFolder() / name).string() + "'");
  }

  // The file dialog opens on the motion folder with its path selected in the
  // name field: the caret goes to its end and the file's name follows.
  void chooseSampleMotion(const ShownWindow& dialog, bool screenshotIt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run("xdotool windowfocus --sync " + dialog.id);
    run("xdotool key --clearmodifiers End");
    run("xdotool type --delay 20 SCENE.FRM");
    if (screenshotIt) screenshot(dialog, "gui-filedialog.png");
    run("xdotool key --clearmodifiers Return");
  }

  // What the program printed, and what the display showed then: for the
  // messages of a failure.
  std::string printed() {
    std::string state = contents(root_ / "output.txt") + "\n--- shown windows:\n";
    for (const ShownWindow& window : shownWindows()) {
      state += window.id + " '" + window.name + "' " + std::to_string(window.width) + "x" +
               std::to_string(window.height) + "\n";
    }
    return state + "--- pointer: " + run("xdotool getmouselocation") + "--- program " +
           (running() ? "running" : "ended") + "\n";
  }

  fs::path root_;
  std::unique_ptr<XvfbServer> server_;
  pid_t program_ = -1;
  int mainWidth_ = 0;
  int mainHeight_ = 0;
};

TEST_F(GuiEndToEndTest, TheSampleMotionIsConvertedTwiceWithMouseAndKeyboardAndTheProgramEndsAtItsButton) {
  const fs::path motion = root_ / "L2/motion/SCENE.L2M";
  start();
  std::optional<ShownWindow> main = waitForMainWindowAlone();
  ASSERT_TRUE(main) << "no main window on the display:\n" << printed();
  mainWidth_ = main->width;
  mainHeight_ = main->height;
  screenshot(*main, "gui-main.png");

  // The first conversion; the progress dialog is caught when it stays long enough.
  pressMainButton(*main, 2);
  std::optional<ShownWindow> dialog = waitForOtherWindow(main->id);
  ASSERT_TRUE(dialog) << "no file dialog after the second button:\n" << printed();
  chooseSampleMotion(*dialog, true);
  const auto motionWritten = [&] {
    const std::string text = contents(motion);
    return text.rfind("/*\t\t\t\t\t\t\tZoetrix\r\n", 0) == 0 && text.size() > 11 &&
           text.compare(text.size() - 11, 11, "#endframe\r\n") == 0;
  };
  bool progressCaught = false;
  main = waitForMainWindowAlone(motionWritten, [&](const std::vector<ShownWindow>& windows) {
    for (const ShownWindow& window : windows) {
      if (!progressCaught && window.id != dialog->id && window.name != kMainTitle) {
        screenshot(window, "gui-progress.png");
        progressCaught = true;
      }
    }
  });
  ASSERT_TRUE(main) << "the main window did not come back after the conversion:\n" << printed();
  std::string converted = contents(motion);
  ASSERT_EQ(converted.rfind("/*\t\t\t\t\t\t\tZoetrix\r\n", 0), 0u) << "no L2 motion file:\n" << printed();
  EXPECT_NE(converted.find("\r\nFrame: 1 60\r\n"), std::string::npos);

  // The second conversion asks before the motion file is overwritten; with
  // Yes (the focused button) the file is written again.
  std::ofstream(motion, std::ios::binary | std::ios::trunc) << "stale";
  pressMainButton(*main, 2);
  dialog = waitForOtherWindow(main->id);
  ASSERT_TRUE(dialog) << "no file dialog the second time:\n" << printed();
  chooseSampleMotion(*dialog, false);
  // The motion's question comes first, those of the mechas written before
  // follow; each is answered Yes.
  int questions = 0;
  for (bool done = false; !done && questions < 10;) {
    std::optional<ShownWindow> shown = waitFor([&](const std::vector<ShownWindow>& windows, ShownWindow& found) {
      for (const ShownWindow& window : windows) {
        if (window.name == kMainTitle && (window.width != mainWidth_ || window.height != mainHeight_)) {
          found = window;
          return true;
        }
      }
      if (questions > 0 && windows.size() == 1 && windows.front().name == kMainTitle && motionWritten()) {
        found = windows.front();
        done = true;
        return true;
      }
      return false;
    });
    ASSERT_TRUE(shown) << (questions == 0 ? "no overwrite question:\n" : "the program stopped answering:\n")
                       << printed();
    if (done) break;
    if (questions == 0) screenshot(*shown, "gui-messagebox.png");
    ++questions;
    run("xdotool windowfocus --sync " + shown->id);
    run("xdotool key --clearmodifiers Return");
    // The next key goes nowhere before this box is gone.
    ASSERT_TRUE(waitFor([&](const std::vector<ShownWindow>& windows, ShownWindow&) {
      for (const ShownWindow& window : windows) {
        if (window.id == shown->id) return false;
      }
      return true;
    })) << "the question stayed after Yes:\n"
        << printed();
  }
  main = waitForMainWindowAlone(motionWritten);
  ASSERT_TRUE(main) << "the main window did not come back after the second conversion:\n" << printed();
  EXPECT_EQ(contents(motion), converted) << "the motion file was not written again";

  pressMainButton(*main, 3);
  std::optional<int> status = ended();
  ASSERT_TRUE(status) << "the program did not end at its third button:\n" << printed();
  EXPECT_EQ(*status, 0) << printed();
  EXPECT_TRUE(fs::exists(motion));
  EXPECT_EQ(printed().find("> "), std::string::npos) << "the console ran instead:\n" << printed();
}

}  // namespace
