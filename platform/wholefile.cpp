// Whole files written by host name.
#include "platform/wholefile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/hostcalls.h"
#include "platform/temporaryfiles.h"

namespace platform {

namespace {

// 0 when every byte was written, else the error number.
int writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = host::write(descriptor, bytes.data(), bytes.size());
    // A signal that interrupts the call before anything went out leaves bytes unchanged, so the
    // same span is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // Without this, a write that takes nothing would be repeated forever, since bytes would never
    // shrink.
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int writeInPlace(const std::string& hostPath, std::string_view bytes) {
  // Appending: a file behind /dev/stdout keeps what was written before.
  const int descriptor = host::open(hostPath.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return errno;
  int error = writeAll(descriptor, bytes);
  // The descriptor is closed whatever writeAll gave, and the first error wins: a failing close is
  // reported only when the writing itself succeeded.
  if (host::close(descriptor) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

int replace(const std::string& hostPath, std::string_view bytes) {
  std::string temporary;
  const int descriptor = detail::createTemporaryBeside(hostPath, temporary);
  if (descriptor < 0) return errno;
  int error = writeAll(descriptor, bytes);
  // The data goes to disk before the rename; otherwise a crash could leave hostPath naming a file
  // whose contents never arrived.
  if (error == 0 && host::fsync(descriptor) != 0) error = errno;
  if (host::close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && host::rename(temporary.c_str(), hostPath.c_str()) != 0) error = errno;
  if (error != 0) {
    // error already holds the number to return, so the cleanup may change errno.
    detail::removeTemporary(temporary);
    return error;
  }
  detail::renamedTemporary(temporary, hostPath, nullptr);
  return 0;
}

}  // namespace

int writeWholeHostFile(const std::string& hostPath, std::string_view bytes, WholeFileWrite how) {
  return how == WholeFileWrite::kInPlace ? writeInPlace(hostPath, bytes) : replace(hostPath, bytes);
}

}  // namespace platform
