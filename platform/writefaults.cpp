// The write-fault plan of the tests: which logical write fails.
#include "platform/writefaults.h"

#include <atomic>
#include <cerrno>

namespace platform {

namespace {

// The write-fault plan of failWriteAt and its count. They are process-wide
// because a test arms them and then drives code that opens its files itself;
// atomic because every write counts, whichever thread makes it.
std::atomic<long> writeFaultCountdown = 0;
std::atomic<long> writeCount = 0;

}  // namespace

namespace detail {

// Counts one physical write; true when the fault plan makes this one fail.
bool injectedWriteFault() {
  ++writeCount;
  if (writeFaultCountdown.load() <= 0) return false;
  if (--writeFaultCountdown == 0) {
    errno = EIO;
    return true;
  }
  return false;
}

}  // namespace detail

void failWriteAt(long n) {
  writeFaultCountdown = n;
  writeCount = 0;
}

long writesCounted() { return writeCount; }

}  // namespace platform
