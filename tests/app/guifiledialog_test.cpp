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

#include "tests/support/builtprogram.h"
#include "tests/support/sourcetree.h"
#include "tests/support/xserver.h"

namespace {

namespace fs = std::filesystem;

const char* const kMainTitle = "KIRO-L1 to L2 Converter";
const char* const kMechaTitle = "コンバートするメカデザインファイルを指定してください";

struct ShownWindow {
  std::string id;
  std::string name;
  int width = 0;
  int height = 0;
};

enum class Dialog { kFltk, kDesktop };

class GuiFileDialogTest : public ::testing::TestWithParam<Dialog> {
 protected:
  void SetUp() override {
    const std::string xvfb = programOnPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (programOnPath("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    if (programOnPath("import").empty()) GTEST_SKIP() << "ImageMagick's import is not installed";
#ifndef LADDER_HAVE_FLTK
    GTEST_SKIP() << "built without the graphical backend";
#endif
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

  void TearDown() override {
    if (program_ > 0) {
      ::kill(program_, SIGKILL);
      ::waitpid(program_, nullptr, 0);
    }
    server_.reset();
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }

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

  // The program with nothing of the user's: an empty home folder and no
  // XDG variables, so that its configuration folder is home/.config.
  void start() {
    program_ = ::fork();
    if (program_ == 0) {
      ::chdir((root_ / "sample/L2").c_str());
      int null = ::open("/dev/null", O_RDONLY);
      int out = ::open((root_ / "output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(null, STDIN_FILENO);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      ::setenv("DISPLAY", server_->display().c_str(), 1);
      ::setenv("HOME", (root_ / "home").c_str(), 1);
      for (const char* variable : {"WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                   "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"}) {
        ::unsetenv(variable);
      }
      if (GetParam() == Dialog::kFltk) {
        ::setenv("LADDER_FILE_DIALOG", "fltk", 1);
      } else {
        ::unsetenv("LADDER_FILE_DIALOG");
      }
      ::setenv("LSAN_OPTIONS", ("suppressions=" + (root_ / "lsan.supp").string()).c_str(), 1);
      ::execl("./ladder", "ladder", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_GT(program_, 0);
  }

  static constexpr auto kPatience = std::chrono::seconds(120);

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

  // The program's shown windows: FLTK's and GTK's carry the same class.
  std::vector<ShownWindow> shownWindows() {
    std::vector<ShownWindow> windows;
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
      if (window.width > 1 && window.height > 1) windows.push_back(window);
    }
    return windows;
  }

  std::optional<ShownWindow> waitFor(const std::function<bool(const std::vector<ShownWindow>&, ShownWindow&)>& wanted) {
    for (const auto end = std::chrono::steady_clock::now() + kPatience;
         std::chrono::steady_clock::now() < end && running();) {
      ShownWindow found;
      if (wanted(shownWindows(), found)) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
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

  void pressMainButton(const ShownWindow& main, int n) {
    const int x = main.width / 2;
    const int y = main.height * (14 + 24 * (n - 1)) / 100;
    run("xdotool mousemove --window " + main.id + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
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

  fs::path root_;
  std::unique_ptr<XvfbServer> server_;
  pid_t program_ = -1;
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
