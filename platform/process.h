// Processes: command lines split by the platform's rules, programs started
// directly (never through a shell), waiting with a time limit, and sleeping.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform {

// Splits a command line into arguments: blanks (spaces and tabs) separate
// arguments; double quotes group and are removed; 2n backslashes before a
// quote give n backslashes and the quote acts, 2n+1 give n backslashes and a
// literal quote; other backslashes are literal. Quoted text may join
// unquoted text within one argument ("a"b is ab); "" is an empty argument.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

// A started program.
class Process {
 public:
  enum class WaitResult { Ended, TimedOut, Failed };

  Process() = default;
  // Does not stop the program; an ended one is reaped.
  ~Process();
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Starts the program of commandLine: its first argument, mapped to a host
  // path (toHostPath), is the program; the other arguments are passed as they
  // are. The program inherits standard input, output and error and no other
  // descriptor, the environment and the current directory. False (and
  // errorNumber() set) when there is no command, the program is missing or it
  // cannot be executed. showCommand is the window show request; consoles have
  // none to give.
  bool start(std::string_view commandLine, int showCommand = 10);
  // The same for arguments already split: the first (program form) is the
  // program, the others reach it exactly as given, whatever they hold.
  bool start(std::vector<std::string> arguments);

  bool started() const { return pid_ > 0; }
  long id() const { return static_cast<long>(pid_); }
  int errorNumber() const { return errorNumber_; }

  // Waits up to `milliseconds` (negative: without a limit) for the end.
  WaitResult wait(int milliseconds);
  bool ended() const { return exitStatus_.has_value(); }

  // Whether the exit status can be queried (true here unless a test said
  // otherwise with setExitStatusQueryable).
  bool exitStatusQueryable() const;
  // The exit status once ended (a signal's number + 128 when killed); nothing
  // while running or when it cannot be queried.
  std::optional<int> exitStatus() const;

 private:
  pid_t pid_ = 0;
  int errorNumber_ = 0;
  std::optional<int> exitStatus_;
};

// For tests: make exit statuses unqueryable (false) to exercise the fallback
// path of waiting loops; true restores the normal case.
void setExitStatusQueryable(bool queryable);

void sleepMilliseconds(int milliseconds);

}  // namespace platform
