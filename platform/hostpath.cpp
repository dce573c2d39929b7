// Program paths mapped to host paths, with the case-insensitive resolution,
// and the lookups that go through it.
#include "platform/hostpath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/folderlistings.h"
#include "platform/hostcalls.h"
#include "platform/sjis.h"

namespace platform {

namespace {

bool hostExists(const std::string& host) {
  struct stat st;
  return host::stat(host.c_str(), &st) == 0;
}

// Splits a host path at '/' into its non-empty components.
std::vector<std::string> components(std::string_view host) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < host.size()) {
    std::size_t j = host.find('/', i);
    if (j == std::string_view::npos) j = host.size();
    if (j > i) parts.emplace_back(host.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

// The entry of `folder` whose name equals `name` ignoring ASCII case, the
// first in byte order when several do; empty when none does.
std::string matchIgnoringCase(const std::string& folder, const std::string& name) {
  host::Directory* dir = host::openDirectory(folder.empty() ? "." : folder.c_str());
  if (!dir) return {};
  std::string best;
  while (const char* entry = host::nextEntry(dir)) {
    std::string_view candidate(entry);
    if (!equalsIgnoreCase(candidate, name)) continue;
    if (best.empty() || candidate < std::string_view(best)) best = std::string(candidate);
  }
  host::closeDirectory(dir);
  return best;
}
}  // namespace

namespace detail {

std::string hostFolderOf(const std::string& host) {
  std::size_t slash = host.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host.substr(0, slash);
}

std::string hostNameOf(const std::string& host) {
  std::size_t slash = host.rfind('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

}  // namespace detail

std::string displayPath(std::string_view programPath) {
  std::string_view rest = programPath;
  if (rest.size() >= 2 && rest[1] == ':' && !isLeadByte(rest[0])) rest.remove_prefix(2);

  std::string separated;
  separated.reserve(rest.size());
  for (std::size_t i = 0; i < rest.size(); ++i) {
    char ch = rest[i];
    if (isLeadByte(ch) && i + 1 < rest.size()) {
      separated.push_back(ch);
      separated.push_back(rest[++i]);
      continue;
    }
    if (ch == '\\') ch = '/';
    if (ch == '/' && !separated.empty() && separated.back() == '/') continue;
    separated.push_back(ch);
  }
  return separated;
}

namespace detail {

// toHostPath, and what stat says of the path it gives: `found` is filled and
// true returned when the path can be looked at. Each lookup is one stat where
// the path exists as spelled; otherwise the deepest leading part that exists
// as spelled is found from the end (a missing file in an existing folder
// costs two stats and a reading of that folder) and the rest resolved from
// there. That part is resolved as spelled by the walk from the front too,
// since every leading part of a path the system can look at exists as spelled.
bool resolveHostPath(std::string_view programPath, std::string& resolved, struct stat& found,
                     FolderListings* listings) {
  const std::string display = displayPath(programPath);
  std::string host = toUtf8(display);
  if (host.empty()) {
    resolved = host;
    return false;
  }
  if (host::stat(host.c_str(), &found) == 0) {
    resolved = std::move(host);
    return true;
  }

  bool absolute = host[0] == '/';
  bool trailingSlash = host.size() > 1 && host.back() == '/';
  std::vector<std::string> parts = components(host);
  // The program's own bytes of each component: a host name that is not UTF-8
  // is the program's name as it is (fromHostPath), so a component found by
  // neither its UTF-8 spelling nor that ignoring case is looked for as those
  // bytes. Each component converts alone ('/' is never a trail byte), so the
  // two lists pair up.
  std::vector<std::string> programParts = components(display);
  if (programParts.size() != parts.size()) programParts.clear();
  const auto rawSpelling = [&](std::size_t k) -> const std::string* {
    if (programParts.empty() || programParts[k] == parts[k]) return nullptr;
    return &programParts[k];
  };
  // A file missing as spelled from a folder whose listing the run has read
  // under this spelling: the listing answers without looking at the folder
  // again, as the walk below would through the same listing.
  if (listings && absolute && !trailingSlash) {
    std::size_t slash = host.rfind('/');
    std::string_view last = std::string_view(host).substr(slash + 1);
    if (last != "." && last != "..") {
      std::string folder = slash == 0 ? std::string("/") : host.substr(0, slash);
      if (std::optional<std::string> match = listings->matchInListedFolder(folder, last)) {
        if (match->empty() && !parts.empty()) {
          if (const std::string* raw = rawSpelling(parts.size() - 1)) {
            match = listings->matchInListedFolder(folder, *raw).value_or(std::string());
          }
        }
        if (match->empty()) {
          resolved = std::move(host);
          return false;
        }
        if (folder.back() != '/') folder += '/';
        resolved = folder + *match;
        return host::stat(resolved.c_str(), &found) == 0;
      }
    }
  }
  auto join = [&](std::size_t count) {
    std::string joined = absolute ? "/" : "";
    for (std::size_t i = 0; i < count; ++i) {
      if (!joined.empty() && joined.back() != '/') joined += '/';
      joined += parts[i];
    }
    return joined;
  };
  // The whole path was looked at above; the deepest shorter leading part that
  // exists as spelled.
  std::size_t k = parts.empty() ? 0 : parts.size() - 1;
  struct stat st;
  for (; k > 0; --k) {
    if (host::stat(join(k).c_str(), &st) == 0) break;
  }
  resolved = join(k);
  bool changed = false;
  for (; k < parts.size(); ++k) {
    const std::string& part = parts[k];
    std::string prefix = resolved.empty() || resolved.back() == '/' ? resolved : resolved + "/";
    // The whole path as spelled was looked at above.
    const bool whole = !changed && k + 1 == parts.size() && !trailingSlash;
    if (part == "." || part == ".." || (!whole && hostExists(prefix + part))) {
      resolved = prefix + part;
      continue;
    }
    const auto matching = [&](const std::string& name) {
      return listings ? listings->matchIgnoringCase(resolved, name) : matchIgnoringCase(resolved, name);
    };
    std::string match = matching(part);
    if (match.empty()) {
      if (const std::string* raw = rawSpelling(k)) match = matching(*raw);
    }
    if (match.empty()) break;
    resolved = prefix + match;
    changed = true;
  }
  const bool complete = k == parts.size();
  for (; k < parts.size(); ++k) {
    if (!resolved.empty() && resolved.back() != '/') resolved += '/';
    resolved += parts[k];
  }
  if (trailingSlash && resolved.back() != '/') resolved += '/';
  // A path left unresolved names nothing; one spelled as it exists was looked
  // at above.
  return complete && changed && host::stat(resolved.c_str(), &found) == 0;
}

}  // namespace detail

std::string toHostPath(std::string_view programPath, FolderListings* listings) {
  std::string resolved;
  struct stat st;
  detail::resolveHostPath(programPath, resolved, st, listings);
  return resolved;
}

namespace {

// A host name as the program's: UTF-8 converted to Shift-JIS. A name that is
// no UTF-8 (made on Windows and unpacked with its bytes as they were) keeps
// its bytes, which are then its Shift-JIS name.
std::string programNameOf(std::string_view hostName) {
  return isUtf8(hostName) ? toSjis(hostName) : std::string(hostName);
}

// Each component of a host path through `name`, the slashes kept.
template <typename Name>
std::string eachComponent(std::string_view hostPath, const Name& name) {
  std::string text;
  for (std::size_t start = 0;;) {
    const std::size_t slash = hostPath.find('/', start);
    text += name(hostPath.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return text;
    text += '/';
    start = slash + 1;
  }
}

}  // namespace

std::string printableHostPath(std::string_view hostPath) {
  return eachComponent(hostPath, [](std::string_view name) {
    return !isUtf8(name) && isShiftJis(name) ? toUtf8(name) : std::string(name);
  });
}

std::string shownHostPath(std::string_view programPath, FolderListings* listings) {
  return printableHostPath(toHostPath(programPath, listings));
}

std::optional<std::string> hostFileWithBackslash(std::string_view programPath, FolderListings* listings) {
  const std::string display = displayPath(programPath);
  const std::vector<std::string> parts = components(display);
  const bool absolute = !display.empty() && display[0] == '/';
  std::string folder = absolute ? "\\" : "";
  // The folder is every component before `first`; the name, those from it on
  // joined by backslashes, as UTF-8 or as the program's own bytes.
  std::vector<std::string> folders;
  for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
    folders.push_back(folder);
    folder += parts[k] + "\\";
  }
  for (std::size_t first = parts.size() < 2 ? 0 : parts.size() - 1; first-- > 0;) {
    std::string name;
    for (std::size_t k = first; k < parts.size(); ++k) name += (k == first ? "" : "\\") + parts[k];
    std::string hostFolder = folders[first].empty() ? std::string(".") : toHostPath(folders[first], listings);
    if (hostFolder.empty() || hostFolder.back() != '/') hostFolder += '/';
    for (const std::string& spelling : {toUtf8(name), name}) {
      struct stat st;
      if (host::lstat((hostFolder + spelling).c_str(), &st) == 0) return hostFolder + spelling;
    }
  }
  return std::nullopt;
}

std::string fromHostPath(std::string_view hostPath) {
  std::string text = eachComponent(hostPath, programNameOf);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isLeadByte(text[i]) && i + 1 < text.size()) {
      ++i;
      continue;
    }
    if (text[i] == '/') text[i] = '\\';
  }
  return text;
}

namespace {

// Collapses "." and ".." and repeated slashes of an absolute host path.
std::string normaliseHost(const std::string& host) {
  std::vector<std::string> kept;
  for (std::string& part : components(host)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(std::move(part));
  }
  std::string result;
  for (const std::string& part : kept) result += "/" + part;
  return result.empty() ? "/" : result;
}

std::string hostCurrentDirectory() {
  std::vector<char> buffer(4096);
  while (!host::getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

}  // namespace

std::string programFilePath(const char* argv0) {
  std::string host = argv0 ? argv0 : "";
  if (host.find('/') == std::string::npos) {
    const char* searchPath = std::getenv("PATH");
    std::string_view dirs = searchPath ? searchPath : "";
    std::size_t i = 0;
    while (i <= dirs.size()) {
      std::size_t j = dirs.find(':', i);
      if (j == std::string_view::npos) j = dirs.size();
      std::string dir(dirs.substr(i, j - i));
      if (dir.empty()) dir.push_back('.');  // not `= "."`, which gcc 12 warns of wrongly (-Wrestrict)
      std::string candidate = dir + "/" + host;
      if (::access(candidate.c_str(), X_OK) == 0) {
        host = candidate;
        break;
      }
      i = j + 1;
    }
  }
  if (host.empty() || host[0] != '/') host = hostCurrentDirectory() + "/" + host;
  return fromHostPath(normaliseHost(host));
}

std::string runningProgramFile() {
  char* resolved = ::realpath("/proc/self/exe", nullptr);
  if (resolved == nullptr) return {};
  std::string file = fromHostPath(resolved);
  std::free(resolved);
  return file;
}

std::string userConfigDirectory() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  // A relative value is to be ignored, as if it were not set.
  if (configHome != nullptr && configHome[0] == '/') return fromHostPath(normaliseHost(configHome));
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  return fromHostPath(normaliseHost(std::string(home) + "/.config"));
}

namespace {
// The path the program was started by: one per process, set at start-up.
std::string& storedProgramPath() {
  static std::string path;
  return path;
}
}  // namespace

void setProgramPath(std::string_view programPath) { storedProgramPath() = std::string(programPath); }
const std::string& programPath() { return storedProgramPath(); }

std::string currentDirectory() {
  std::string dir = fromHostPath(hostCurrentDirectory());
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  return dir;
}

std::string fullPathName(std::string_view name) {
  std::string path;
  std::string_view rest = name;
  std::string drive;
  if (rest.size() >= 2 && rest[1] == ':' && !isLeadByte(rest[0])) {
    drive = std::string(rest.substr(0, 2));
    rest.remove_prefix(2);
  }
  std::string text(rest);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isLeadByte(text[i]) && i + 1 < text.size()) {
      ++i;
      continue;
    }
    if (text[i] == '/') text[i] = '\\';
  }
  bool absolute = !text.empty() && text[0] == '\\';
  if (!absolute) {
    std::string cwd = currentDirectory();
    if (!drive.empty() && cwd.size() >= 2 && cwd[1] == ':') cwd.erase(0, 2);
    text = cwd + text;
  }
  bool trailing = !text.empty() && text.back() == '\\';

  // Split at backslashes outside two-byte characters.
  std::vector<std::string> kept;
  std::string current;
  auto flush = [&]() {
    if (current.empty() || current == ".") {
    } else if (current == "..") {
      if (!kept.empty()) kept.pop_back();
    } else {
      kept.push_back(current);
    }
    current.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isLeadByte(text[i]) && i + 1 < text.size()) {
      current.push_back(text[i]);
      current.push_back(text[++i]);
      continue;
    }
    if (text[i] == '\\') {
      flush();
      continue;
    }
    current.push_back(text[i]);
  }
  flush();
  path = drive;
  for (const std::string& part : kept) path += "\\" + part;
  if (kept.empty() || trailing) path += '\\';
  return path;
}

bool fileExists(std::string_view path, FolderListings* listings) {
  if (path.empty()) return false;
  std::string host;
  struct stat st;
  return detail::resolveHostPath(path, host, st, listings);
}

std::optional<FileState> fileState(std::string_view path, FolderListings* listings) {
  if (path.empty()) return std::nullopt;
  std::string host;
  struct stat st;
  if (!detail::resolveHostPath(path, host, st, listings)) return std::nullopt;
  FileState state;
  state.device = st.st_dev;
  state.inode = st.st_ino;
  state.size = st.st_size;
  state.modifiedSeconds = st.st_mtim.tv_sec;
  state.modifiedNanoseconds = st.st_mtim.tv_nsec;
  return state;
}

std::optional<unsigned> permissionBits(std::string_view path, FolderListings* listings) {
  if (path.empty()) return std::nullopt;
  std::string host;
  struct stat st;
  if (!detail::resolveHostPath(path, host, st, listings)) return std::nullopt;
  return static_cast<unsigned>(st.st_mode & 0777);
}

bool isDirectory(std::string_view path, FolderListings* listings) {
  if (path.empty()) return false;
  std::string host;
  struct stat st;
  return detail::resolveHostPath(path, host, st, listings) && S_ISDIR(st.st_mode);
}

}  // namespace platform
