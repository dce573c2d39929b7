// A lock on a folder itself, which leaves nothing behind in it, and the
// process that holds one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// An advisory lock (flock) on the folder a program path names, taken on the
// folder itself: no lock file is made in it. Held until release or the
// lock's end, and by no process the program starts. Two locks conflict
// whether they are held by two processes or by two FolderLocks of one.
class FolderLock {
 public:
  enum class Result { kHeld, kBusy, kFailed };
  FolderLock() = default;
  ~FolderLock() { release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock unless another holder has it (kBusy); kFailed (errno
  // tells) when the folder cannot be opened or the system refuses the lock.
  // Never waits.
  Result tryAcquire(std::string_view folder);
  void release();
  bool held() const { return descriptor_ >= 0; }

 private:
  int descriptor_ = -1;
};

// The process holding a folder's lock, as the system's table of locks tells.
struct FolderLockHolder {
  long processId = 0;
  // Its arguments joined by blanks, as the system keeps them (host text,
  // UTF-8 as a rule); empty when they cannot be read.
  std::string commandLine;
};
// The holder of the lock on the folder a program path names; nothing when
// it is not held or the system does not tell.
std::optional<FolderLockHolder> folderLockHolder(std::string_view folder);

}  // namespace platform
