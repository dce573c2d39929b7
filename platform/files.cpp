// Program paths on the POSIX file system.
#include "platform/files.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/hostcalls.h"
#include "platform/numberformat.h"
#include "platform/sjis.h"

namespace platform {

namespace {

// The write-fault plan of failWriteAt and its count. They are process-wide
// because a test arms them and then drives code that opens its files itself.
long writeFaultCountdown = 0;
long writeCount = 0;

// Counts one physical write; true when the fault plan makes this one fail.
bool injectedWriteFault() {
  ++writeCount;
  if (writeFaultCountdown <= 0) return false;
  if (--writeFaultCountdown == 0) {
    errno = EIO;
    return true;
  }
  return false;
}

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

}  // namespace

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

namespace {

// toHostPath, and what stat says of the path it gives: `found` is filled and
// true returned when the path can be looked at. Each lookup is one stat where
// the path exists as spelled; otherwise the deepest leading part that exists
// as spelled is found from the end (a missing file in an existing folder
// costs two stats and a reading of that folder) and the rest resolved from
// there. That part is resolved as spelled by the walk from the front too,
// since every leading part of a path the system can look at exists as spelled.
bool resolveHostPath(std::string_view programPath, std::string& resolved, struct stat& found) {
  std::string host = toUtf8(displayPath(programPath));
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
    if (part == "." || part == ".." || hostExists(prefix + part)) {
      resolved = prefix + part;
      continue;
    }
    std::string match = matchIgnoringCase(resolved, part);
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

}  // namespace

std::string toHostPath(std::string_view programPath) {
  std::string resolved;
  struct stat st;
  resolveHostPath(programPath, resolved, st);
  return resolved;
}

std::string fromHostPath(std::string_view hostPath) {
  std::string text = toSjis(hostPath);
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
      if (dir.empty()) dir = ".";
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

bool fileExists(std::string_view path) {
  if (path.empty()) return false;
  std::string host;
  struct stat st;
  return resolveHostPath(path, host, st);
}

std::optional<FileState> fileState(std::string_view path) {
  if (path.empty()) return std::nullopt;
  std::string host;
  struct stat st;
  if (!resolveHostPath(path, host, st)) return std::nullopt;
  FileState state;
  state.device = st.st_dev;
  state.inode = st.st_ino;
  state.size = st.st_size;
  state.modifiedSeconds = st.st_mtim.tv_sec;
  state.modifiedNanoseconds = st.st_mtim.tv_nsec;
  return state;
}

FileLock::Result FileLock::tryAcquire(std::string_view path) {
  release();
  const std::string host = toHostPath(path);
  fd_ = host::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd_ < 0) return Result::kFailed;
  while (host::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const Result result = errno == EWOULDBLOCK ? Result::kBusy : Result::kFailed;
    release();
    return result;
  }
  return Result::kHeld;
}

void FileLock::release() {
  if (fd_ >= 0) host::close(fd_);  // closing the descriptor ends the lock
  fd_ = -1;
}

bool isDirectory(std::string_view path) {
  if (path.empty()) return false;
  std::string host;
  struct stat st;
  return resolveHostPath(path, host, st) && S_ISDIR(st.st_mode);
}

bool createDirectory(std::string_view path, unsigned mode) {
  if (path.empty()) return false;
  return host::mkdir(toHostPath(path).c_str(), static_cast<mode_t>(mode)) == 0;
}

bool deleteFile(std::string_view path) {
  if (path.empty()) return true;
  std::string host = toHostPath(path);
  if (host::unlink(host.c_str()) == 0) return true;
  return errno == ENOENT;
}

namespace {

// Temporary files not yet renamed or removed, in a fixed table that a signal
// handler can walk: a write cut short by SIGINT, SIGTERM or SIGHUP removes its
// file before the signal takes its default course. A slot is filled before it
// is marked used and marked free before it is reused, so the handler only
// ever sees whole paths.
constexpr int kPendingSlots = 16;
constexpr std::size_t kPendingPathSize = 4096;
struct PendingTemporary {
  volatile sig_atomic_t used = 0;
  char path[kPendingPathSize];
};
PendingTemporary pendingTemporaries[kPendingSlots];
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// It calls the system itself: unlink is safe in a signal handler, whatever
// stands behind the other file calls.
extern "C" void removePendingAndReraise(int signalNumber) {
  for (PendingTemporary& slot : pendingTemporaries) {
    if (slot.used) ::unlink(slot.path);
  }
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

// Installed once, for each signal whose default action would end the program;
// a signal the caller ignores (nohup) or handles itself is left as it is.
void installCleanupHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signalNumber : kCleanupSignals) {
    struct sigaction current;
    if (::sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = removePendingAndReraise;
    sigemptyset(&action.sa_mask);
    for (int other : kCleanupSignals) sigaddset(&action.sa_mask, other);
    ::sigaction(signalNumber, &action, nullptr);
  }
}

// The slot now holding `host`, or -1 when the table is full or the path too
// long (the file is then only removed by the writer or the next sweep).
int registerPending(const std::string& host) {
  installCleanupHandlers();
  if (host.size() >= kPendingPathSize) return -1;
  for (int i = 0; i < kPendingSlots; ++i) {
    PendingTemporary& slot = pendingTemporaries[i];
    if (slot.used) continue;
    std::memcpy(slot.path, host.c_str(), host.size() + 1);
    slot.used = 1;
    return i;
  }
  return -1;
}

void releasePending(const std::string& host) {
  for (PendingTemporary& slot : pendingTemporaries) {
    if (slot.used && host == slot.path) slot.used = 0;
  }
}

// Removes the temporary file and frees its slot.
void removeTemporary(const std::string& host) {
  host::unlink(host.c_str());
  releasePending(host);
}

// Temporary files are named ".NAME.ladder-PID-XXXXXX": the writing process's
// id lets a later write tell the file of a live writer from one left behind.
constexpr std::string_view kTemporaryMark = ".ladder-";
// A leftover older than this is removed even when its process id is in use
// again (by some other program after a restart).
constexpr time_t kStaleAge = 24 * 60 * 60;

// The process id of a name of the temporary pattern, 0 when it is none.
pid_t temporaryOwner(std::string_view name) {
  if (name.size() < 2 || name[0] != '.') return 0;
  std::size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark < 2) return 0;
  std::string_view rest = name.substr(mark + kTemporaryMark.size());
  std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash > 9 || rest.size() - dash - 1 != 6) return 0;
  pid_t pid = 0;
  for (char ch : rest.substr(0, dash)) {
    if (ch < '0' || ch > '9') return 0;
    pid = pid * 10 + (ch - '0');
  }
  for (char ch : rest.substr(dash + 1)) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) return 0;
  }
  return pid;
}

// Removes, once per folder and run, the temporary files of writers that are
// gone: their process no longer exists, or the file is older than a day. Files
// of this process and of live ones are left alone, so two programs writing in
// one folder never take each other's file away.
void sweepStaleTemporaries(const std::string& folder) {
  static std::vector<std::string> swept;
  if (std::find(swept.begin(), swept.end(), folder) != swept.end()) return;
  swept.push_back(folder);
  host::Directory* dir = host::openDirectory(folder.c_str());
  if (!dir) return;
  const pid_t self = ::getpid();
  const time_t now = ::time(nullptr);
  const std::string prefix = folder == "/" ? folder : folder + "/";
  while (const char* entry = host::nextEntry(dir)) {
    const pid_t owner = temporaryOwner(entry);
    if (owner <= 0 || owner == self) continue;
    const std::string file = prefix + entry;
    struct stat st;
    if (host::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const bool ownerGone = ::kill(owner, 0) != 0 && errno == ESRCH;
    if (ownerGone || now - st.st_mtime > kStaleAge) host::unlink(file.c_str());
  }
  host::closeDirectory(dir);
}

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The mode a written file gets: that of the file it replaces (its permission
// bits, without set-id bits), else 0666 less the umask, as for any new file.
mode_t modeForTarget(const std::string& targetHost) {
  struct stat st;
  if (host::stat(targetHost.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
  return 0666 & ~currentUmask();
}

// A temporary file beside `targetHost` with the mode the target is to have;
// returns its descriptor, -1 on failure. Stale ones of earlier runs in the
// folder are swept first.
int createTemporaryBeside(const std::string& targetHost, std::string& temporaryHost) {
  std::string folder = hostFolderOf(targetHost);
  std::string name = hostNameOf(targetHost);
  sweepStaleTemporaries(folder);
  temporaryHost = (folder == "/" ? std::string("/") : folder + "/") + "." + name + std::string(kTemporaryMark) +
                  std::to_string(::getpid()) + "-XXXXXX";
  std::vector<char> pattern(temporaryHost.begin(), temporaryHost.end());
  pattern.push_back('\0');
  // The cleanup signals wait while the file is created and registered, so
  // that none can come between the two.
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  for (int signalNumber : kCleanupSignals) sigaddset(&blocked, signalNumber);
  ::sigprocmask(SIG_BLOCK, &blocked, &previous);
  int fd = host::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) {
    temporaryHost = pattern.data();
    registerPending(temporaryHost);
  }
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (fd >= 0 && host::fchmod(fd, modeForTarget(targetHost)) != 0) {
    const int saved = errno;
    host::close(fd);
    removeTemporary(temporaryHost);
    errno = saved;
    return -1;
  }
  return fd;
}

// A written target that is a symbolic link: the file it finally names, so
// that a profile kept elsewhere and linked in is updated where it lives. A
// dangling link names the file to create. Anything else is itself.
std::string followLinks(std::string host) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (host::lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return host;
    std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
    const ssize_t n = host::readlink(host.c_str(), buffer.data(), buffer.size() - 1);
    if (n < 0 || static_cast<std::size_t>(n) >= buffer.size() - 1) return host;
    std::string link(buffer.data(), static_cast<std::size_t>(n));
    if (link.empty()) return host;
    if (link[0] != '/') {
      std::string folder = hostFolderOf(host);
      link = (folder == "/" ? std::string("/") : folder + "/") + link;
    }
    host = link;
  }
  return host;
}

// File systems whose "regular files" are views of the kernel or of processes:
// their sizes say nothing (0, or 256 GiB for a process's page map), reading
// them may never end, and what they hold (a process's environment) is never
// a user's work.
bool onPseudoFileSystem(int fd) {
  struct statfs fs;
  if (host::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC:
    case FUTEXFS_SUPER_MAGIC:
    case 0x62656570:  // configfs
    case 0x65735543:  // fusectl
      return true;
    default:
      return false;
  }
}

// Opens a regular file for reading, nothing else: a device or a pipe that a
// damaged or hand-edited file names (\dev\zero, a FIFO) would be read without
// end or block the program. Directories give EISDIR, other kinds and files of
// the kernel's pseudo file systems (\proc, \sys) EINVAL, files larger than
// kMaxReadFileSize EFBIG.
int openRegularDescriptor(const std::string& host) {
  int fd = host::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  int refused = 0;
  if (host::fstat(fd, &st) != 0) {
    refused = errno;
  } else if (S_ISDIR(st.st_mode)) {
    refused = EISDIR;
  } else if (!S_ISREG(st.st_mode) || onPseudoFileSystem(fd)) {
    refused = EINVAL;
  } else if (static_cast<unsigned long long>(st.st_size) > kMaxReadFileSize) {
    refused = EFBIG;
  }
  if (refused != 0) {
    host::close(fd);
    errno = refused;
    return -1;
  }
  host::fcntl(fd, F_SETFL, host::fcntl(fd, F_GETFL, 0) & ~O_NONBLOCK);
  return fd;
}

std::FILE* openRegularFile(const std::string& host) {
  int fd = openRegularDescriptor(host);
  if (fd < 0) return nullptr;
  std::FILE* file = host::fdopen(fd, "rb");
  if (file == nullptr) {
    int saved = errno;
    host::close(fd);
    errno = saved;
  }
  return file;
}

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    if (injectedWriteFault()) return false;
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

bool copyFile(std::string_view source, std::string_view target) {
  std::string sourceHost = toHostPath(source);
  std::string targetHost = toHostPath(target);
  int in = openRegularDescriptor(sourceHost);
  if (in < 0) return false;
  struct stat sourceStat;
  if (host::fstat(in, &sourceStat) != 0) {
    int saved = errno;
    host::close(in);
    errno = saved;
    return false;
  }
  struct stat targetStat;
  if (host::stat(targetHost.c_str(), &targetStat) == 0 && targetStat.st_dev == sourceStat.st_dev &&
      targetStat.st_ino == sourceStat.st_ino) {
    host::close(in);
    errno = EINVAL;
    return false;
  }
  std::string temporaryHost;
  int out = createTemporaryBeside(targetHost, temporaryHost);
  if (out < 0) {
    int saved = errno;
    host::close(in);
    errno = saved;
    return false;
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
  int saved = errno;
  if (ok && host::fsync(out) != 0) ok = false, saved = errno;
  if (host::close(out) != 0 && ok) ok = false, saved = errno;
  host::close(in);
  if (ok && host::rename(temporaryHost.c_str(), targetHost.c_str()) != 0) ok = false, saved = errno;
  if (ok) {
    releasePending(temporaryHost);
  } else {
    removeTemporary(temporaryHost);
    errno = saved;
  }
  return ok;
}

std::string errorText(int errorNumber) { return toSjis(std::strerror(errorNumber)); }

std::vector<DirectoryEntry> listDirectory(std::string_view path) {
  std::vector<DirectoryEntry> entries;
  std::string host = toHostPath(path);
  host::Directory* dir = host::openDirectory(host.empty() ? "." : host.c_str());
  if (!dir) return entries;
  while (const char* entry = host::nextEntry(dir)) {
    std::string name = entry;
    if (name == "." || name == "..") continue;
    struct stat st;
    std::string full = (host.empty() || host.back() == '/' ? host : host + "/") + name;
    bool folder = host::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    entries.push_back({fromHostPath(name), folder});
  }
  host::closeDirectory(dir);
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

bool BinaryFile::open(std::string_view path) {
  close();
  file_ = openRegularFile(toHostPath(path));
  return file_ != nullptr;
}

std::size_t BinaryFile::read(void* buffer, std::size_t size) {
  if (!file_) return 0;
  return std::fread(buffer, 1, size, file_);
}

void BinaryFile::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool TextReader::open(std::string_view path) {
  close();
  file_ = openRegularFile(toHostPath(path));
  if (!file_) return false;
  return true;
}

std::optional<std::string> TextReader::readLine(std::size_t capacity, std::size_t readLimit) {
  if (!file_) return std::nullopt;
  // One byte past the capacity (a carriage return, or what tells the cut
  // where a two-byte character ends) is all that is ever kept.
  const std::size_t kept = capacity < SIZE_MAX - 1 ? capacity + 1 : capacity;
  std::string line;
  bool any = false;
  int ch = EOF;
  for (std::size_t count = 0; count < readLimit && (ch = std::fgetc(file_)) != EOF; ++count) {
    any = true;
    if (ch == '\n') break;
    if (line.size() < kept) line.push_back(static_cast<char>(ch));
  }
  if (!any) return std::nullopt;
  if (!line.empty() && line.back() == '\r' && ch == '\n') line.pop_back();
  if (line.size() > capacity) line = cutText(line, capacity);
  return line;
}

void TextReader::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

namespace {

// The writer's buffer, and how much it writes between requests to start the
// write-back.
constexpr std::size_t kWriterBufferSize = 64 * 1024;
constexpr unsigned long long kWriteBackStep = 1024 * 1024;
// Rows given together go to the system as they are once they are as large as
// this: a copy into the buffer would save no system call worth its cost.
constexpr std::size_t kDirectBlockSize = 16 * 1024;

}  // namespace

bool startWriteBack(int descriptor, unsigned long long offset, unsigned long long length) {
  return host::startWriteBack(descriptor, static_cast<off_t>(offset), static_cast<off_t>(length)) == 0;
}

TextWriter::~TextWriter() { abandon(); }

bool TextWriter::open(std::string_view path, Link link) {
  abandon();
  failed_ = false;
  errorNumber_ = 0;
  buffered_ = 0;
  written_ = 0;
  writtenBackTo_ = 0;
  targetPath_ = toHostPath(path);
  if (link == Link::kWriteThrough) targetPath_ = followLinks(targetPath_);
  int fd = createTemporaryBeside(targetPath_, temporaryPath_);
  if (fd < 0) {
    fail(errno);
    temporaryPath_.clear();
    return false;
  }
  if (!buffer_) buffer_ = std::make_unique<char[]>(kWriterBufferSize);
  descriptor_ = fd;
  return true;
}

void TextWriter::fail(int errorNumber) {
  if (!failed_) errorNumber_ = errorNumber;
  failed_ = true;
}

// Hands bytes to the system; after a failure nothing more is written, since
// the file can only be abandoned.
void TextWriter::writeOut(const char* data, std::size_t size) {
  if (failed_) return;
  const unsigned long long start = written_;
  while (size > 0) {
    ssize_t n = host::write(descriptor_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
      return;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    written_ += static_cast<unsigned long long>(n);
  }
  if (start == written_) return;
  if (written_ - writtenBackTo_ >= kWriteBackStep) {
    startWriteBack(descriptor_, writtenBackTo_, written_ - writtenBackTo_);
    writtenBackTo_ = written_;
  }
}

void TextWriter::flush() {
  writeOut(buffer_.get(), buffered_);
  buffered_ = 0;
}

// After the first failure nothing more is formatted, counted or written: the
// output is abandoned anyway, and a full disk must not cost a failing write per
// line.
void TextWriter::writeRaw(const char* data, std::size_t size) {
  if (descriptor_ < 0 || size == 0 || failed_) return;
  if (injectedWriteFault()) {
    fail(EIO);
    return;
  }
  if (size > kWriterBufferSize - buffered_) {
    flush();
    if (size >= kWriterBufferSize) {
      writeOut(data, size);
      return;
    }
  }
  std::memcpy(buffer_.get() + buffered_, data, size);
  buffered_ += size;
}

void TextWriter::writeBlock(const char* data, std::size_t size) {
  if (size == 0 || failed_) return;
  if (size < kDirectBlockSize && size <= kWriterBufferSize - buffered_) {
    std::memcpy(buffer_.get() + buffered_, data, size);
    buffered_ += size;
    return;
  }
  flush();
  if (size >= kDirectBlockSize) {
    writeOut(data, size);
    return;
  }
  std::memcpy(buffer_.get(), data, size);
  buffered_ = size;
}

void TextWriter::write(std::string_view text) {
  if (failed_) return;
  if (descriptor_ < 0) {
    fail(EBADF);
    return;
  }
  const char* rest = text.data();
  const char* end = rest + text.size();
  while (rest < end) {
    const char* lineFeed = static_cast<const char*>(std::memchr(rest, '\n', static_cast<std::size_t>(end - rest)));
    if (lineFeed == nullptr) {
      writeRaw(rest, static_cast<std::size_t>(end - rest));
      return;
    }
    writeRaw(rest, static_cast<std::size_t>(lineFeed - rest));
    writeRaw("\r\n", 2);
    rest = lineFeed + 1;
  }
}

void TextWriter::writeBytes(std::string_view bytes) {
  if (failed_) return;
  if (descriptor_ < 0) {
    fail(EBADF);
    return;
  }
  writeRaw(bytes.data(), bytes.size());
}

std::size_t TextWriter::writeRows(std::string_view bytes, std::span<const std::size_t> rowEnds) {
  if (failed_) return 0;
  if (descriptor_ < 0) {
    fail(EBADF);
    return 0;
  }
  // Every row is counted before any byte goes out: a row whose write is made
  // to fail ends the bytes where it starts.
  std::size_t end = 0;
  std::size_t rows = 0;
  for (; rows < rowEnds.size(); ++rows) {
    // An empty row makes no write, as writeBytes of it makes none.
    if (rowEnds[rows] == end) continue;
    if (injectedWriteFault()) break;
    end = rowEnds[rows];
  }
  writeBlock(bytes.data(), std::min(end, bytes.size()));
  if (rows < rowEnds.size()) {
    fail(EIO);
    return rows;
  }
  return failed_ ? 0 : rows;
}

void TextWriter::printv(const char* format, std::va_list args) {
  if (failed_) return;
  formatted_.clear();
  std::va_list copy;
  va_copy(copy, args);
  const bool handled = appendFormatted(formatted_, format, copy);
  va_end(copy);
  if (!handled) {
    // A conversion the exact formatter leaves to the C library.
    std::va_list measure;
    va_copy(measure, args);
    int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (n < 0) {
      fail(EINVAL);
      return;
    }
    formatted_.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(formatted_.data(), formatted_.size(), format, args);
    formatted_.resize(static_cast<std::size_t>(n));
  }
  write(formatted_);
}

void TextWriter::print(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  printv(format, args);
  va_end(args);
}

bool TextWriter::commit() {
  if (descriptor_ < 0) return false;
  flush();
  if (!failed_ && host::fsync(descriptor_) != 0) fail(errno);
  if (host::close(descriptor_) != 0) fail(errno);
  descriptor_ = -1;
  if (!failed_ && host::rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0) fail(errno);
  if (failed_) {
    removeTemporary(temporaryPath_);
  } else {
    releasePending(temporaryPath_);
  }
  temporaryPath_.clear();
  return !failed_;
}

void TextWriter::abandon() {
  if (descriptor_ >= 0) host::close(descriptor_);
  descriptor_ = -1;
  buffered_ = 0;
  if (!temporaryPath_.empty()) removeTemporary(temporaryPath_);
  temporaryPath_.clear();
}

void failWriteAt(long n) {
  writeFaultCountdown = n;
  writeCount = 0;
}

long writesCounted() { return writeCount; }

}  // namespace platform
