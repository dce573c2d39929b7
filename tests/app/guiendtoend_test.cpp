// The built program with its graphical backend on an X server of the test's
// own, driven from outside as a user would with mouse and keyboard (xdotool):
// the sample motion is chosen in the file dialog and converted, converted
// again with Yes at the overwrite question, and the program ends at its
// "終了" button with status 0; between the two, a double click on the status
// line opens the preview of the motion written. Screenshots of the main window, the file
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

#include "tests/app/shownprogram.h"
#include "tests/support/sourcetree.h"
#include "tests/support/xserver.h"
#include "tests/support/builtprogram.h"

namespace {

namespace fs = std::filesystem;

const char* const kMainTitle = "KIRO-L1 to L2 Converter";

using guitest::ShownWindow;

class GuiEndToEndTest : public guitest::ShownProgramTest<::testing::Test> {
 protected:
  void SetUp() override {
    if (const std::string missing = missingForShowing(true); !missing.empty()) GTEST_SKIP() << missing;
    const std::string xvfb = programOnPath("Xvfb");
    ASSERT_TRUE(fs::exists(buildFolder() / "ladder")) << "the program is not built";
    char pattern[] = "/tmp/ladder-gui-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::copy(sourceTree() / "examples", root_, fs::copy_options::recursive);
    fs::create_symlink(buildFolder() / "ladder", root_ / "L2/ladder");
    std::ofstream(root_ / "lsan.supp") << kXLibraryLeaks << "leak:libfltk\n";
    for (const char* name : {"gui-main.png", "gui-filedialog.png", "gui-progress.png", "gui-messagebox.png", "gui-preview.png"}) {
      std::error_code ignored;
      fs::remove(buildFolder() / name, ignored);
    }
    server_ = std::make_unique<XvfbServer>(xvfb);
    if (server_->display().empty()) GTEST_SKIP() << "Xvfb did not start";
  }

  void start() { startProgram(root_ / "L2"); }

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

  // The status line offers the motion's preview: a double click on it opens
  // the preview window on the L2 file just written; Escape closes it.
  run("xdotool mousemove --window " + main->id + " " + std::to_string(main->width / 2) + " " +
      std::to_string(main->height * 86 / 100) + " click --repeat 2 --delay 80 1");
  std::optional<ShownWindow> preview = waitFor([&](const std::vector<ShownWindow>& windows, ShownWindow& found) {
    for (const ShownWindow& window : windows) {
      if (window.name.find("SCENE.L2M") != std::string::npos && window.name.find(" / 60") != std::string::npos) {
        found = window;
        return true;
      }
    }
    return false;
  });
  ASSERT_TRUE(preview) << "no preview window after a double click on the status line:\n" << printed();
  screenshot(*preview, "gui-preview.png");
  run("xdotool windowfocus --sync " + preview->id);
  run("xdotool key --clearmodifiers Escape");
  main = waitForMainWindowAlone();
  ASSERT_TRUE(main) << "the preview window stayed after Escape:\n" << printed();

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
