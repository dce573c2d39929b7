// The built program on an X server of the test's own, its windows looked at
// and driven with xdotool: what the tests of the program's windows share.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/xserver.h"

namespace guitest {

struct ShownWindow {
  std::string id;
  std::string name;
  int width = 0;
  int height = 0;
};

// Fixture is ::testing::Test or a ::testing::TestWithParam. The test's SetUp
// makes root_ and server_; the program runs from a folder below root_, its
// output in root_/output.txt, its leak checker told root_/lsan.supp.
template <class Fixture>
class ShownProgramTest : public Fixture {
 protected:
  // Why the program cannot be shown and driven here, empty when it can:
  // Xvfb and xdotool are needed, ImageMagick's import for screenshots, and a
  // build with the graphical backend.
  static std::string missingForShowing(bool screenshots) {
    if (programOnPath("Xvfb").empty()) return "Xvfb is not installed";
    if (programOnPath("xdotool").empty()) return "xdotool is not installed";
    if (screenshots && programOnPath("import").empty()) return "ImageMagick's import is not installed";
#ifndef LADDER_HAVE_FLTK
    return "built without the graphical backend";
#else
    return {};
#endif
  }

  void TearDown() override {
    if (program_ > 0) {
      ::kill(program_, SIGKILL);
      ::waitpid(program_, nullptr, 0);
    }
    server_.reset();
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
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

  // Starts ./ladder in folder on the test's display with no input; the
  // environment is the test's, with what environment changes in the child.
  void startProgram(const std::filesystem::path& folder, const std::function<void()>& environment = {}) {
    program_ = ::fork();
    if (program_ == 0) {
      ::chdir(folder.c_str());
      int null = ::open("/dev/null", O_RDONLY);
      int out = ::open((root_ / "output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(null, STDIN_FILENO);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      ::setenv("DISPLAY", server_->display().c_str(), 1);
      ::unsetenv("WAYLAND_DISPLAY");
      if (environment) environment();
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

  // The windows shown now: every window of the program, FLTK's and GTK's,
  // has the class its desktop entry names. A window may go while it is
  // looked at, and GTK keeps windows of a pixel: both are left out.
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

  // Looks at the shown windows until one is as wanted (the program keeps
  // running); the windows seen meanwhile go to the observer.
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

  // Clicks the main window's button N (1 to 3) at its centre: the buttons
  // stand one below the other, 24 of the dialog's 100 units apart. The move
  // and the click go to the server in order on one connection. (xdotool's
  // --sync would wait for a pointer movement that never comes when the
  // pointer is there already, as at a second click on one button: 15
  // seconds on an idle machine, and past the command's time limit on a
  // loaded one, so that the click was never sent.)
  void pressMainButton(const ShownWindow& main, int n) {
    const int x = main.width / 2;
    const int y = main.height * (14 + 24 * (n - 1)) / 100;
    run("xdotool mousemove --window " + main.id + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  }

  std::filesystem::path root_;
  std::unique_ptr<XvfbServer> server_;
  pid_t program_ = -1;
};

}  // namespace guitest
