// The write-fault plan of the tests: which logical write fails.
#include "platform/writefaults.h"

#include <cerrno>

namespace platform {

namespace {

// The write-fault plan of failWriteAt and its count. They are process-wide
// because a test arms them and then drives code that opens its files itself.
long writeFaultCountdown = 0;
long writeCount = 0;

}  // namespace

namespace detail {

// Counts one physical write; true when the fault plan makes this one fail.
bool injectedWriteFault() {
  ++writeCount;
  if (writeFaultCountdown <= 0) return false;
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
