// The copy that replaces its target only once the copy is whole.
#include "platform/filecopy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/folderlistings.h"
#include "platform/hostcalls.h"
#include "platform/hostpath.h"
#include "platform/regularfile.h"
#include "platform/temporaryfiles.h"
#include "platform/writefaults.h"

namespace platform {

namespace {

// Copies a file by filling a temporary one next to the target and renaming it into place.
// copyToTemporary does the first half and hands back an open descriptor; copyFile then syncs,
// closes and renames, in that order. On failure the temporary file is removed and errno holds the
// first error, saved across the cleanup calls that could overwrite it.
bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    if (detail::injectedWriteFault()) return false;
    ssize_t n = host::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

namespace detail {

int copyToTemporary(std::string_view source, std::string_view target, FolderListings* listings,
                    std::string& targetHost, std::string& temporaryHost, std::optional<unsigned> alsoMode) {
  std::string sourceHost = toHostPath(source, listings);
  targetHost = toHostPath(target, listings);
  int in = openRegularDescriptor(sourceHost);
  if (in < 0) return -1;
  struct stat sourceStat;
  if (host::fstat(in, &sourceStat) != 0) {
    int saved = errno;
    host::close(in);
    errno = saved;
    return -1;
  }
  struct stat targetStat;
  // Device and inode are compared because two different paths, such as hard links, can name one
  // file. A target that cannot be looked up skips the test.
  if (host::stat(targetHost.c_str(), &targetStat) == 0 && targetStat.st_dev == sourceStat.st_dev &&
      targetStat.st_ino == sourceStat.st_ino) {
    host::close(in);
    errno = EINVAL;
    return -1;
  }
  // Only bits set in both modes remain: 0644 with an alsoMode of 0600 gives 0600.
  const unsigned sourceMode = static_cast<unsigned>(sourceStat.st_mode & 0777) & alsoMode.value_or(0777);
  int out = createTemporaryBeside(targetHost, temporaryHost, listings, sourceMode);
  if (out < 0) {
    int saved = errno;
    host::close(in);
    errno = saved;
    return -1;
  }
  bool ok = true;
  std::vector<char> buffer(65536);
  for (;;) {
    ssize_t n = host::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    if (!writeAll(out, buffer.data(), static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
  }
  const int saved = errno;
  host::close(in);
  // On success the descriptor stays open and belongs to the caller, who still has to sync and
  // close it.
  if (ok) return out;
  host::close(out);
  removeTemporary(temporaryHost, listings);
  errno = saved;
  return -1;
}

}  // namespace detail

bool copyFile(std::string_view source, std::string_view target, FolderListings* listings) {
  std::string targetHost;
  std::string temporaryHost;
  const int out = detail::copyToTemporary(source, target, listings, targetHost, temporaryHost);
  if (out < 0) return false;
  bool ok = true;
  int saved = 0;
  // Syncing before the rename keeps a power cut from leaving the target's name on incomplete data.
  if (host::fsync(out) != 0) ok = false, saved = errno;
  // close runs even after a failed sync, but its error counts only if there was none before.
  if (host::close(out) != 0 && ok) ok = false, saved = errno;
  if (ok && host::rename(temporaryHost.c_str(), targetHost.c_str()) != 0) ok = false, saved = errno;
  if (ok) {
    detail::renamedTemporary(temporaryHost, targetHost, listings);
  } else {
    detail::removeTemporary(temporaryHost, listings);
    errno = saved;
  }
  return ok;
}

}  // namespace platform
