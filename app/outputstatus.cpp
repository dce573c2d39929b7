// The command line's output: closed pipes and write errors.
#include "app/outputstatus.h"

#include <signal.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <utility>

#include "platform/format.h"
#include "platform/stopsignals.h"
#include "platform/translation.h"

namespace {

// The stream's own slot for the error number of its first failed write.
int writeErrorSlot() {
  static const int slot = std::ios_base::xalloc();
  return slot;
}

// A stream's failure seen at once, while errno still tells its cause: kept
// with the stream, and a closed pipe counts as SIGPIPE.
void noteClosedPipe(std::ostream& output) {
  if (output) return;
  const int error = errno;
  long& kept = output.iword(writeErrorSlot());
  if (kept == 0) kept = error;
  if (error == EPIPE) platform::noteStopSignal(SIGPIPE);
}

}  // namespace

BatchProgress StoppingOnClosedOutput(BatchProgress progress, std::ostream& output) {
  BatchProgress watched;
  watched.starting = [&output, told = std::move(progress.starting)](std::size_t done, std::size_t total,
                                                                     const std::string& source) {
    if (!told || !output) return;
    errno = 0;
    told(done, total, source);
    noteClosedPipe(output);
  };
  watched.finished = [&output, told = std::move(progress.finished)](std::size_t done, std::size_t total,
                                                                     const FileOutcome& outcome) {
    if (!told || !output) return;
    errno = 0;
    told(done, total, outcome);
    noteClosedPipe(output);
  };
  return watched;
}

void FlushNotingClosedPipe(std::ostream& output) {
  // A stream that failed already, while its text was written, kept the
  // error in errno only if the caller cleared it before writing.
  if (output) {
    errno = 0;
    output.flush();
  }
  noteClosedPipe(output);
}

int StatusAfterFlushing(int status, std::ostream& out, std::ostream& err) {
  const int failure = status == 0 ? 1 : status;
  FlushNotingClosedPipe(out);
  const int error = static_cast<int>(out.iword(writeErrorSlot()));
  if (!out) {
    if (error == EPIPE) {
      platform::noteStopSignal(SIGPIPE);
      return platform::signalExitStatus(SIGPIPE);
    }
    // TRANSLATORS: the system's reason.
    err << "ladder: "
        << (error != 0 ? platform::formatText(platform::tr("write error on standard output: %s"),
                                              platform::systemErrorText(error).c_str())
                       : std::string(platform::tr("write error on standard output")))
        << "\n";
    status = failure;
  }
  err.flush();
  return err ? status : failure;
}
