// The built program's open-file dialogs on an X server of the test's own,
// driven with xdotool: the desktop's (GTK's) where GTK is installed, FLTK's
// chooser when the environment asks for it, each with the button's Japanese
// title; and whichever is shown, the program and FLTK write nothing in an
// empty home folder but under its configuration, data and cache folders.
// Screenshots of the dialogs are left in the build folder as
// gui-dialog-*.png. Skipped where Xvfb, xdotool or ImageMagick's import is
// not installed.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <fcntl.h>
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
#include "tests/support/builtprogram.h"
#include "tests/support/sourcetree.h"
#include "tests/support/xserver.h"

namespace {

namespace fs = std::filesystem;

const char* const kMainTitle = "KIRO-L1 to L2 Converter";
const char* const kMechaTitle = "コンバートするメカデザインファイルを指定してください";

using guitest::ShownWindow;

enum class Dialog { kFltk, kDesktop };

class GuiFileDialogTest : public guitest::ShownProgramTest<::testing::TestWithParam<Dialog>> {
 protected:
  void SetUp() override {
    if (const std::string missing = missingForShowing(true); !missing.empty()) GTEST_SKIP() << missing;
    const std::string xvfb = programOnPath("Xvfb");
    if (GetParam() == Dialog::kDesktop && ::dlopen("libgtk-x11-2.0.so.0", RTLD_LAZY) == nullptr) {
      GTEST_SKIP() << "GTK 2 is not installed";
    }
    ASSERT_TRUE(fs::exists(buildFolder() / "ladder")) << "the program is not built";
    char pattern[] = "/tmp/ladder-gui-dialog-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::copy(sourceTree() / "examples", root_ / "sample", fs::copy_options::recursive);
    fs::create_symlink(buildFolder() / "ladder", root_ / "sample/L2/ladder");
    fs::create_directory(root_ / "home");
    std::ofstream(root_ / "lsan.supp") << kXLibraryLeaks << "leak:libfltk\nleak:libgtk\nleak:libgdk\nleak:libglib\n"
                                       << "leak:libgobject\nleak:libpango\nleak:libcairo\n";
    server_ = std::make_unique<XvfbServer>(xvfb);
    if (server_->display().empty()) GTEST_SKIP() << "Xvfb did not start";
  }

  // The program with nothing of the user's: an empty home folder and no
  // XDG variables, so that its configuration folder is home/.config.
  void start() {
    startProgram(root_ / "sample/L2", [this] {
      ::setenv("HOME", (root_ / "home").c_str(), 1);
      for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                   "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"}) {
        ::unsetenv(variable);
      }
      if (GetParam() == Dialog::kFltk) {
        ::setenv("LADDER_FILE_DIALOG", "fltk", 1);
      } else {
        ::unsetenv("LADDER_FILE_DIALOG");
      }
    });
  }


  std::optional<ShownWindow> waitForWindowNamed(const std::string& name) {
    return waitFor([&](const std::vector<ShownWindow>& windows, ShownWindow& found) {
      for (const ShownWindow& window : windows) {
        if (window.name == name) {
          found = window;
          return true;
        }
      }
      return false;
    });
  }

  bool gone(const std::string& id) {
    return waitFor([&](const std::vector<ShownWindow>& windows, ShownWindow&) {
             for (const ShownWindow& window : windows) {
               if (window.id == id) return false;
             }
             return true;
           })
        .has_value();
  }

  std::string printed() {
    std::ifstream file(root_ / "output.txt");
    std::string state((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    state += "\n--- shown windows:\n";
    for (const ShownWindow& window : shownWindows()) state += window.id + " '" + window.name + "'\n";
    return state;
  }

  // Every file and folder under home that lies outside the folders the
  // desktop's libraries may keep there (configuration, data, cache).
  std::vector<std::string> strayInHome() {
    std::vector<std::string> stray;
    const fs::path home = root_ / "home";
    for (auto entry = fs::recursive_directory_iterator(home); entry != fs::recursive_directory_iterator(); ++entry) {
      const std::string relative = fs::relative(entry->path(), home).string();
      if (relative == ".config" || relative == ".local" || relative == ".local/share" || relative == ".cache") continue;
      if (relative.rfind(".config/", 0) == 0 || relative.rfind(".local/share/", 0) == 0 ||
          relative.rfind(".cache/", 0) == 0) {
        entry.disable_recursion_pending();
        continue;
      }
      stray.push_back(relative);
    }
    return stray;
  }

};

TEST_P(GuiFileDialogTest, TheDialogHasTheButtonsTitleAndNothingIsWrittenOutsideTheXdgFolders) {
  start();
  std::optional<ShownWindow> main = waitForWindowNamed(kMainTitle);
  ASSERT_TRUE(main) << "no main window on the display:\n" << printed();
  // Twice: the dialog's folders of FLTK's preferences are made at the first.
  for (int round = 0; round < 2; ++round) {
    pressMainButton(*main, 1);
    std::optional<ShownWindow> dialog = waitForWindowNamed(kMechaTitle);
    ASSERT_TRUE(dialog) << "no file dialog with the mecha button's title:\n" << printed();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (round == 0) {
      const std::string name = GetParam() == Dialog::kFltk ? "gui-dialog-fltk.png" : "gui-dialog-desktop.png";
      run("import -window " + dialog->id + " '" + (buildFolder() / name).string() + "'");
    }
    run("xdotool windowfocus --sync " + dialog->id);
    run("xdotool key --clearmodifiers Escape");
    ASSERT_TRUE(gone(dialog->id)) << "the dialog stayed after Escape:\n" << printed();
  }
  pressMainButton(*main, 3);
  std::optional<int> status = ended();
  ASSERT_TRUE(status) << "the program did not end at its third button:\n" << printed();
  EXPECT_EQ(*status, 0) << printed();
  EXPECT_EQ(strayInHome(), std::vector<std::string>{});
  // What FLTK keeps is in the program's own configuration folder.
  EXPECT_TRUE(fs::exists(root_ / "home/.config/ladder/fltk/.fltk/fltk.org/fltk.prefs")) << printed();
}

INSTANTIATE_TEST_SUITE_P(EachDialog, GuiFileDialogTest, ::testing::Values(Dialog::kFltk, Dialog::kDesktop),
                         [](const ::testing::TestParamInfo<Dialog>& info) {
                           return info.param == Dialog::kFltk ? std::string("FltksChooser")
                                                              : std::string("TheDesktops");
                         });

}  // namespace
