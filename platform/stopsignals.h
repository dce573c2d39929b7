// Signals that stop a run at a boundary of its own rather than at once: a
// batch finishes the files it has begun, says what it did, and only then ends
// as the signal would have ended it.
#pragma once

namespace platform {

// While one lives, the first SIGINT, SIGTERM, SIGHUP or SIGPIPE is only noted
// (stopSignal); a second SIGINT, SIGTERM or SIGHUP ends the program at once,
// its unfinished temporary files removed, as it would without. A signal the
// caller ignores (nohup) is left as it is.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
};

// The signal noted, 0 when none came.
int stopSignal();
// Notes signalNumber as if it had come, unless one was noted already: an
// output found closed (EPIPE) while SIGPIPE is ignored counts as SIGPIPE.
void noteStopSignal(int signalNumber);

// The exit status a shell gives a program that signalNumber ended.
constexpr int signalExitStatus(int signalNumber) { return 128 + signalNumber; }

// Ends the program as signalNumber does by default (exit status 128 plus the
// number where the signal does not end it).
[[noreturn]] void endAsSignalled(int signalNumber);

}  // namespace platform
