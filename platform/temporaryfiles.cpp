// The temporary files of the writes: made beside their targets, removed when a
// signal ends the program, and swept when earlier runs left them behind.
#include "platform/temporaryfiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/folderlistings.h"
#include "platform/hostcalls.h"
#include "platform/hostpath.h"

namespace platform::detail {

namespace {

// Temporary files not yet renamed or removed, in a fixed table that a signal
// handler can walk: a write cut short by SIGINT, SIGTERM or SIGHUP removes its
// file before the signal takes its default course. A slot is filled before it
// is marked used and marked free before it is reused, so the handler only
// ever sees whole paths. Writers in several threads take and free slots
// under pendingMutex; the handler takes no lock and reads only `used`, a
// lock-free atomic, before the path it guards.
// Enough for a grouped commit of a few dozen files in each of several threads.
constexpr int kPendingSlots = 256;
constexpr std::size_t kPendingPathSize = 4096;
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots' marks");
struct PendingTemporary {
  std::atomic<int> used{0};
  char path[kPendingPathSize];
};
PendingTemporary pendingTemporaries[kPendingSlots];
std::mutex pendingMutex;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// While a run defers the signals (deferCleanupSignals), the first one is only
// noted here for the run to stop at a boundary of its own; SIGPIPE, which
// every further write to a closed pipe sends again, is always only noted. A
// second SIGINT, SIGTERM or SIGHUP ends the program at once, as without.
std::atomic<int> deferring{0};
std::atomic<int> deferredSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler notes the signal");

// Whether the handler only notes signalNumber.
bool notedOnly(int signalNumber) {
  if (!deferring.load(std::memory_order_acquire)) return false;
  int noted = deferredSignal.load(std::memory_order_acquire);
  if (signalNumber == SIGPIPE) {
    if (noted == 0) deferredSignal.compare_exchange_strong(noted, signalNumber);
    return true;
  }
  // A signal from the user outranks a closed pipe.
  while (noted == 0 || noted == SIGPIPE) {
    if (deferredSignal.compare_exchange_weak(noted, signalNumber)) return true;
  }
  return false;
}

// It calls the system itself: unlink is safe in a signal handler, whatever
// stands behind the other file calls.
extern "C" void removePendingAndReraise(int signalNumber) {
  if (notedOnly(signalNumber)) return;
  for (PendingTemporary& slot : pendingTemporaries) {
    if (slot.used.load(std::memory_order_acquire)) ::unlink(slot.path);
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
  const std::lock_guard lock(pendingMutex);
  installCleanupHandlers();
  if (host.size() >= kPendingPathSize) return -1;
  for (int i = 0; i < kPendingSlots; ++i) {
    PendingTemporary& slot = pendingTemporaries[i];
    if (slot.used.load(std::memory_order_relaxed)) continue;
    std::memcpy(slot.path, host.c_str(), host.size() + 1);
    slot.used.store(1, std::memory_order_release);
    return i;
  }
  return -1;
}

}  // namespace

void deferCleanupSignals(bool defer) {
  {
    const std::lock_guard lock(pendingMutex);
    installCleanupHandlers();
  }
  deferring.store(defer ? 1 : 0, std::memory_order_release);
}

int deferredCleanupSignal() { return deferredSignal.load(std::memory_order_acquire); }

void noteCleanupSignal(int signalNumber) {
  int none = 0;
  deferredSignal.compare_exchange_strong(none, signalNumber);
}

void releasePending(const std::string& host) {
  const std::lock_guard lock(pendingMutex);
  for (PendingTemporary& slot : pendingTemporaries) {
    if (slot.used.load(std::memory_order_relaxed) && host == slot.path) slot.used.store(0, std::memory_order_release);
  }
}

void removeTemporary(const std::string& host, FolderListings* listings) {
  host::unlink(host.c_str());
  releasePending(host);
  if (listings) listings->entryRemoved(host);
}

void renamedTemporary(const std::string& temporaryHost, const std::string& targetHost, FolderListings* listings) {
  releasePending(temporaryHost);
  if (!listings) return;
  listings->entryRemoved(temporaryHost);
  listings->entryAdded(targetHost);
}

int renameWithoutReplacing(const std::string& temporaryHost, const std::string& targetHost) {
  const char* from = temporaryHost.c_str();
  const char* to = targetHost.c_str();
  if (host::renameNoReplace(from, to) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  if (host::link(from, to) == 0) {
    // The file has both names now; a temporary name left behind is only a
    // second name of the target, which the next sweep takes away.
    host::unlink(from);
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  struct stat st;
  if (host::lstat(to, &st) == 0) return EEXIST;
  return host::rename(from, to) == 0 ? 0 : errno;
}

namespace {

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
void sweepStaleTemporaries(const std::string& folder, FolderListings* listings) {
  static std::mutex sweptMutex;
  static std::vector<std::string> swept;
  {
    const std::lock_guard lock(sweptMutex);
    if (std::find(swept.begin(), swept.end(), folder) != swept.end()) return;
    swept.push_back(folder);
  }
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
    if (!ownerGone && now - st.st_mtime <= kStaleAge) continue;
    if (host::unlink(file.c_str()) == 0 && listings) listings->entryRemoved(file);
  }
  host::closeDirectory(dir);
}

// The process's umask, read without changing it: setting it to 0 for a moment
// would give any file or folder another thread creates meanwhile the wrong
// mode. The kernel tells it in /proc/self/status; only where that cannot be
// read is it set and put back.
mode_t currentUmask() {
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char text[4096];
    std::size_t length = 0;
    for (ssize_t n; length < sizeof text - 1 && (n = ::read(fd, text + length, sizeof text - 1 - length)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      length += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text[length] = '\0';
    if (const char* line = std::strstr(text, "\nUmask:")) {
      char* end = nullptr;
      const unsigned long mask = std::strtoul(line + 7, &end, 8);
      if (end != line + 7) return static_cast<mode_t>(mask & 0777);
    }
  }
  static std::mutex changing;
  std::lock_guard lock(changing);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The mode a written file gets: that of the file it replaces (its permission
// bits, without set-id bits), else 0666 less the umask, as for any new file;
// a new file made from another (a copy, a conversion) lets its group and
// others read or write it only where the source does, so that no copy is
// more readable than what it was made from. Its owner may read and write it
// as the umask allows.
mode_t modeForTarget(const std::string& targetHost, std::optional<unsigned> sourceMode) {
  struct stat st;
  if (host::stat(targetHost.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
  const mode_t fresh = 0666 & ~currentUmask();
  if (!sourceMode) return fresh;
  return fresh & (0600 | (static_cast<mode_t>(*sourceMode) & 0066));
}

}  // namespace

// A temporary file beside `targetHost` with the mode the target is to have;
// returns its descriptor, -1 on failure. Stale ones of earlier runs in the
// folder are swept first.
int createTemporaryBeside(const std::string& targetHost, std::string& temporaryHost, FolderListings* listings,
                          std::optional<unsigned> sourceMode) {
  std::string folder = hostFolderOf(targetHost);
  std::string name = hostNameOf(targetHost);
  sweepStaleTemporaries(folder, listings);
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
  if (fd >= 0 && host::fchmod(fd, modeForTarget(targetHost, sourceMode)) != 0) {
    const int saved = errno;
    host::close(fd);
    removeTemporary(temporaryHost);
    errno = saved;
    return -1;
  }
  return fd;
}

}  // namespace platform::detail
