// The folder lock: flock on a descriptor of the folder, and its holder found
// in the kernel's table of locks.
#include "platform/folderlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/hostcalls.h"
#include "platform/hostpath.h"

namespace platform {

FolderLock::Result FolderLock::tryAcquire(std::string_view folder) {
  release();
  const std::string host = toHostPath(folder);
  descriptor_ = host::open(host.empty() ? "." : host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor_ < 0) return Result::kFailed;
  while (host::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    const Result result = error == EWOULDBLOCK ? Result::kBusy : Result::kFailed;
    release();
    errno = error;
    return result;
  }
  return Result::kHeld;
}

void FolderLock::release() {
  if (descriptor_ >= 0) host::close(descriptor_);  // closing the descriptor ends the lock
  descriptor_ = -1;
}

namespace {

// The arguments of a process, NUL-separated in /proc, joined by blanks.
std::string commandLineOf(long processId) {
  std::ifstream file("/proc/" + std::to_string(processId) + "/cmdline", std::ios::binary);
  if (!file) return {};
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  while (!text.empty() && text.back() == '\0') text.pop_back();
  for (char& ch : text) {
    if (ch == '\0') ch = ' ';
  }
  return text;
}

// "MAJOR:MINOR:INODE" of a line of /proc/locks, the device numbers in hex.
bool parseFileId(const std::string& field, unsigned long& major, unsigned long& minor, unsigned long long& inode) {
  const std::size_t first = field.find(':');
  const std::size_t second = first == std::string::npos ? std::string::npos : field.find(':', first + 1);
  if (second == std::string::npos) return false;
  char* end = nullptr;
  major = std::strtoul(field.c_str(), &end, 16);
  if (end != field.c_str() + first) return false;
  minor = std::strtoul(field.c_str() + first + 1, &end, 16);
  if (end != field.c_str() + second) return false;
  inode = std::strtoull(field.c_str() + second + 1, &end, 10);
  return end == field.c_str() + field.size() && second + 1 < field.size();
}

}  // namespace

std::optional<FolderLockHolder> folderLockHolder(std::string_view folder) {
  const std::string host = toHostPath(folder);
  struct stat st;
  if (host::stat(host.empty() ? "." : host.c_str(), &st) != 0) return std::nullopt;
  std::ifstream locks("/proc/locks");
  if (!locks) return std::nullopt;
  // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:567 0 EOF"; a waiter's line has
  // "->" after the number and is passed over.
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, file;
    if (!(fields >> number >> kind >> mode >> access >> pid >> file)) continue;
    if (kind != "FLOCK") continue;
    unsigned long major = 0, minor = 0;
    unsigned long long inode = 0;
    if (!parseFileId(file, major, minor, inode)) continue;
    if (major != ::major(st.st_dev) || minor != ::minor(st.st_dev) || inode != st.st_ino) continue;
    char* end = nullptr;
    const long processId = std::strtol(pid.c_str(), &end, 10);
    if (end == pid.c_str() || *end != '\0' || processId <= 0) continue;
    return FolderLockHolder{processId, commandLineOf(processId)};
  }
  return std::nullopt;
}

}  // namespace platform
