// What the command line needs to know of the files and folders it is given
// beyond their names: the real path behind symbolic links, whether a file
// can be read, and folder listings that say why they failed and which kind of
// file system a folder is on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace platform {

// The path with every symbolic link and "." or ".." resolved (realpath), in
// program form; for a missing file, its folder resolved and its name kept.
// Nothing when not even the folder can be resolved.
std::optional<std::string> realPath(std::string_view path);

// 0 when path names a regular file that can be opened for reading, else the
// reason as an error number: ENOENT, EACCES, EISDIR for a folder, EINVAL for
// anything but a regular file of a real file system, EFBIG above
// kMaxReadFileSize, or the system's.
int readProblem(std::string_view path);

// A folder's entries (as listDirectory gives them), or the error number that
// stopped its listing: a folder that cannot be opened or read, or one whose
// entries cannot be looked at (a folder readable but not searchable).
struct FolderListing {
  std::vector<DirectoryEntry> entries;
  int error = 0;
  // The entry that could not be looked at (program form); empty when the
  // folder itself could not be read.
  std::string failedEntry;
};
FolderListing listFolder(std::string_view path);

// Whether the folder is on one of the kernel's pseudo file systems (\proc,
// \sys and the like), whose trees may never end and never hold a user's work.
bool onPseudoFileSystem(std::string_view folder);

}  // namespace platform
