// File operations on program paths that need no more than the path:
// folders, deletion, listing and the system's error texts.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/hostcalls.h"
#include "platform/sjis.h"
#include "platform/translation.h"

namespace platform {

bool createDirectory(std::string_view path, unsigned mode, FolderListings* listings) {
  if (path.empty()) return false;
  const std::string host = toHostPath(path, listings);
  if (host::mkdir(host.c_str(), static_cast<mode_t>(mode)) != 0) return false;
  // Reached only after mkdir succeeded, so the listings never gain a folder that was not made.
  if (listings) listings->entryAdded(host);
  return true;
}

bool deleteFile(std::string_view path, FolderListings* listings) {
  // An empty path names no file and counts as one already gone.
  if (path.empty()) return true;
  std::string host = toHostPath(path, listings);
  // ENOENT falls through to the listings update as well, so a name that vanished by other means is
  // dropped from them too.
  if (host::unlink(host.c_str()) != 0 && errno != ENOENT) return false;
  if (listings) listings->entryRemoved(host);
  return true;
}

std::string errorText(int errorNumber) { return toSjis(systemErrorText(errorNumber)); }

std::vector<DirectoryEntry> listDirectory(std::string_view path) {
  std::vector<DirectoryEntry> entries;
  std::string host = toHostPath(path);
  host::Directory* dir = host::openDirectory(host.empty() ? "." : host.c_str());
  if (!dir) return entries;
  // The loop ends at the first null without asking errno; listFolder is the variant that reports
  // why a listing stopped.
  while (const char* entry = host::nextEntry(dir)) {
    std::string name = entry;
    if (name == "." || name == "..") continue;
    struct stat st;
    std::string full = (host.empty() || host.back() == '/' ? host : host + "/") + name;
    // An entry that stat cannot look at stays in the list as a non-folder, whereas listFolder
    // gives up on EACCES.
    bool folder = host::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    entries.push_back({fromHostPath(name), folder});
  }
  host::closeDirectory(dir);
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace platform
