// Starting and stopping an Xvfb server for the graphical tests.
#include "tests/support/xserver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

// Finds programs on the search path, and runs an X server as a child process for the lifetime of
// an XvfbServer object. The child reports its display number through an inherited pipe, which the
// constructor reads up to the newline; the destructor ends the child and reaps it.
std::string programOnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // The <= also tries the empty entry after a trailing colon, which gives the bare name in the
  // current directory.
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return {};
}

XvfbServer::XvfbServer(const std::string& program) {
  int pipe[2];
  if (::pipe(pipe) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(pipe[0]);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    const std::string fd = std::to_string(pipe[1]);
    ::execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe[1]);
  std::string number;
  pollfd ready{pipe[0], POLLIN, 0};
  // Each byte is waited for at most 20 seconds; a child that exits early closes the pipe, and the
  // read then ends the loop.
  while (pid_ > 0 && ::poll(&ready, 1, 20000) == 1) {
    char ch = 0;
    if (::read(pipe[0], &ch, 1) != 1 || ch == '\n') break;
    number += ch;
  }
  ::close(pipe[0]);
  if (!number.empty()) display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}
