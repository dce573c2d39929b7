// Processes on POSIX: posix_spawn without a shell, waitpid with a time limit.
#include "platform/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/files.h"
#include "platform/sjis.h"

// Starts programs and follows them to their end by polling. Process::start splits the line, checks
// the program's file and spawns it; wait then asks for the child's end and stores its status. A
// positive pid_ with no exitStatus_ means a child not yet reaped, so the destructor, move
// assignment and start poll once before letting go of one.
extern char** environ;

namespace platform {

namespace {

// A test's switch (setExitStatusQueryable). It is process-wide because it must
// reach the processes the code under test starts, which the test never sees.
bool exitStatusQueries = true;

bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }

// Longest single sleep of a waiting poll.
constexpr auto kPollStep = std::chrono::milliseconds(2);

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view line) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  const std::size_t n = line.size();
  for (;;) {
    while (i < n && isBlank(line[i])) ++i;
    if (i >= n) break;
    std::string argument;
    bool quoted = false;
    while (i < n) {
      char ch = line[i];
      if (!quoted && isBlank(ch)) break;
      if (isLeadByte(ch) && i + 1 < n) {
        // A two-byte character: its trail byte may be 0x5C and is no backslash.
        argument.append(line.substr(i, 2));
        i += 2;
      } else if (ch == '\\') {
        std::size_t count = 0;
        while (i < n && line[i] == '\\') {
          ++count;
          ++i;
        }
        // Three backslashes and a quote give one backslash and a literal quote. After an even
        // count the quote stays unread, and the next turn of the loop toggles quoting with it.
        if (i < n && line[i] == '"') {
          argument.append(count / 2, '\\');
          if (count % 2 == 1) {
            argument += '"';
            ++i;
          }
        } else {
          argument.append(count, '\\');
        }
      } else if (ch == '"') {
        quoted = !quoted;
        ++i;
      } else {
        argument += ch;
        ++i;
      }
    }
    // Added even when empty, which keeps "" as an argument. An unclosed quote runs to the end of
    // the line.
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

Process::~Process() {
  // A limit of 0 makes a single check, so destruction does not wait for a running program.
  if (pid_ > 0 && !exitStatus_) wait(0);
}

Process::Process(Process&& other) noexcept
    : pid_(other.pid_), errorNumber_(other.errorNumber_), exitStatus_(other.exitStatus_) {
  // Only one object may reap the child, so the source gives up its pid.
  other.pid_ = 0;
  other.exitStatus_.reset();
}

Process& Process::operator=(Process&& other) noexcept {
  // Without this check a self-move would clear its own pid_.
  if (this == &other) return *this;
  if (pid_ > 0 && !exitStatus_) wait(0);
  pid_ = other.pid_;
  errorNumber_ = other.errorNumber_;
  exitStatus_ = other.exitStatus_;
  other.pid_ = 0;
  other.exitStatus_.reset();
  return *this;
}

bool Process::start(std::string_view commandLine, int) { return start(splitCommandLine(commandLine)); }

bool Process::start(std::vector<std::string> arguments) {
  if (pid_ > 0 && !exitStatus_) wait(0);
  pid_ = 0;
  exitStatus_.reset();
  errorNumber_ = 0;

  if (arguments.empty()) {
    errorNumber_ = ENOENT;
    return false;
  }
  std::string program = toHostPath(arguments.front());
  struct stat status;
  if (::stat(program.c_str(), &status) != 0) {
    errorNumber_ = errno;
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    errorNumber_ = EACCES;
    return false;
  }
  if (::access(program.c_str(), X_OK) != 0) {
    errorNumber_ = errno;
    return false;
  }

  // The child sees its own host path first, then the arguments as given.
  arguments.front() = program;
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only the standard streams are inherited.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  pid_t pid = 0;
  int result = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) {
    errorNumber_ = result;
    return false;
  }
  pid_ = pid;
  return true;
}

Process::WaitResult Process::wait(int milliseconds) {
  if (pid_ <= 0) return WaitResult::Failed;
  // Once reaped, the pid may be reused by the system, so the stored status answers later calls.
  if (exitStatus_) return WaitResult::Ended;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    int status = 0;
    pid_t result = ::waitpid(pid_, &status, WNOHANG);
    if (result == pid_) {
      // An exit with 3 gives 3; a kill by signal 9 gives 137.
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
      return WaitResult::Ended;
    }
    if (result < 0) {
      if (errno == EINTR) continue;
      errorNumber_ = errno;
      return WaitResult::Failed;
    }
    auto now = std::chrono::steady_clock::now();
    // Tested after waitpid, so a limit of 0 still checks once and an end during the last sleep is
    // noticed.
    if (milliseconds >= 0 && now >= deadline) return WaitResult::TimedOut;
    std::chrono::steady_clock::duration step = kPollStep;
    // Cuts the last sleep to the time left: a limit of 5 ms sleeps about 2, 2 and 1.
    if (milliseconds >= 0 && deadline - now < step) step = deadline - now;
    std::this_thread::sleep_for(step);
  }
}

bool Process::exitStatusQueryable() const { return exitStatusQueries; }

std::optional<int> Process::exitStatus() const {
  // Hides the status only; ended() and wait still report the end.
  if (!exitStatusQueries) return std::nullopt;
  return exitStatus_;
}

void setExitStatusQueryable(bool queryable) { exitStatusQueries = queryable; }

void sleepMilliseconds(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
