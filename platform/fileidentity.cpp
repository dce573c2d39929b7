// Real paths, read checks and folder listings that keep their errors.
#include "platform/fileidentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/hostcalls.h"
#include "platform/regularfile.h"

namespace platform {

namespace {

std::optional<std::string> resolvedHost(const std::string& host) {
  char resolved[PATH_MAX];
  // realpath needs every component to exist, so a missing last name fails here just as a missing
  // folder does; realPath tells the two apart by trying the folder alone.
  if (::realpath(host.c_str(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved);
}

}  // namespace

std::optional<std::string> realPath(std::string_view path) {
  const std::string host = toHostPath(path);
  if (host.empty()) return std::nullopt;
  if (std::optional<std::string> whole = resolvedHost(host)) return fromHostPath(*whole);
  const std::string name = detail::hostNameOf(host);
  // Only a plain name may be appended unresolved: "." or ".." would leave a step in a result that
  // promises none.
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  const std::optional<std::string> folder = resolvedHost(detail::hostFolderOf(host));
  if (!folder) return std::nullopt;
  // A resolved root is "/" and already ends in a slash, so "x" in it gives "/x", while "/home"
  // gives "/home/x".
  return fromHostPath((folder->back() == '/' ? *folder : *folder + "/") + name);
}

int readProblem(std::string_view path) {
  const int fd = detail::openRegularDescriptor(toHostPath(path));
  // Zero means readable, so a failure that left errno at 0 is reported as EIO instead.
  if (fd < 0) return errno != 0 ? errno : EIO;
  host::close(fd);
  return 0;
}

FolderListing listFolder(std::string_view path) {
  FolderListing listing;
  const std::string host = toHostPath(path);
  errno = 0;
  host::Directory* dir = host::openDirectory(host.empty() ? "." : host.c_str());
  if (!dir) {
    listing.error = errno != 0 ? errno : EIO;
    return listing;
  }
  for (;;) {
    // A null entry means either the end or an error, and only errno separates them. It is cleared
    // on each round because a failed stat of the previous entry, such as ENOENT for a dangling
    // link, would otherwise pass for a read error at the end.
    errno = 0;
    const char* entry = host::nextEntry(dir);
    if (!entry) {
      listing.error = errno;
      break;
    }
    const std::string name = entry;
    if (name == "." || name == "..") continue;
    const std::string full = (host.empty() || host.back() == '/' ? host : host + "/") + name;
    struct stat st;
    bool folder = false;
    if (host::stat(full.c_str(), &st) == 0) {
      folder = S_ISDIR(st.st_mode);
    } else if (errno == EACCES) {
      // Named but not looked at: a subfolder here would be missed unseen.
      listing.error = EACCES;
      // The bare name is kept, not the full path, and the loop stops at the first such entry.
      listing.failedEntry = fromHostPath(name);
      break;
    }
    // Otherwise a link to nothing (or to itself): a file that is not there,
    // which its reader will name.
    listing.entries.push_back({fromHostPath(name), folder});
  }
  host::closeDirectory(dir);
  // The result is all or nothing: entries gathered before an error are dropped, so a caller cannot
  // take a partial listing for a whole one.
  if (listing.error != 0) {
    listing.entries.clear();
    return listing;
  }
  // Names compare by the bytes of their program form, which makes the order independent of how the
  // file system returns them.
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return listing;
}

bool onPseudoFileSystem(std::string_view folder) {
  const std::string host = toHostPath(folder);
  const int fd = host::open(host.empty() ? "." : host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened also gives false, so false does not prove that it exists.
  if (fd < 0) return false;
  const bool pseudo = detail::onPseudoFileSystem(fd);
  host::close(fd);
  return pseudo;
}

}  // namespace platform
