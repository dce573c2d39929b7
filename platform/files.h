// The host file system seen through program paths (Windows form, Shift-JIS).
// This header gives every file operation: the mapping to host paths and its
// lookups, the readers, the atomic copy and the committing writer have their
// own headers, included here; declared here are the operations that need no
// more than a path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/commitgroup.h"
#include "platform/filecopy.h"
#include "platform/filereaders.h"
#include "platform/folderlistings.h"
#include "platform/hostpath.h"
#include "platform/regularfile.h"
#include "platform/textwriter.h"
#include "platform/writefaults.h"

namespace platform {

// An advisory lock (flock) on a lock file, held until release or destruction;
// the lock file itself is left for the next holder.
class FileLock {
 public:
  enum class Result { kHeld, kBusy, kFailed };
  FileLock() = default;
  ~FileLock() { release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Takes the lock on path (the file is created when missing) unless another
  // holder, in this or another process, has it (kBusy); kFailed when the file
  // cannot be opened. Never waits.
  Result tryAcquire(std::string_view path);
  void release();

 private:
  int fd_ = -1;
};
// One level; a new folder gets `mode` less the umask.
bool createDirectory(std::string_view path, unsigned mode = 0777, FolderListings* listings = nullptr);
// A missing file is no error.
bool deleteFile(std::string_view path, FolderListings* listings = nullptr);

// The system's text for an error number (strerror), in Shift-JIS.
std::string errorText(int errorNumber);

struct DirectoryEntry {
  std::string name;  // program form
  bool isDirectory = false;
};
// Entries of a folder sorted by name, without "." and ".."; empty when it
// cannot be read.
std::vector<DirectoryEntry> listDirectory(std::string_view path);

}  // namespace platform
