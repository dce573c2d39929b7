// The host file system seen through program paths (Windows form, Shift-JIS).
// This header gives every file operation: the mapping to host paths and its
// lookups, the readers, the atomic copy, the committing writer and the folder
// lock have their own headers, included here; declared here are the
// operations that need no more than a path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/commitgroup.h"
#include "platform/filecopy.h"
#include "platform/filereaders.h"
#include "platform/folderlistings.h"
#include "platform/folderlock.h"
#include "platform/hostpath.h"
#include "platform/regularfile.h"
#include "platform/textwriter.h"
#include "platform/writefaults.h"

namespace platform {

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
