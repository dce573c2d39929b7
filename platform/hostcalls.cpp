// The system calls of the file operations, as the system gives them.
#include "platform/hostcalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform::host {

// Thin forwarders to the system's calls: arguments, results and errno pass through unchanged. The
// leading `::` matters, since without it each name would find itself in this namespace and
// recurse. Folder reading goes through a heap-allocated Directory: open it, take entries until
// null, then close it once.
int stat(const char* path, struct stat* status) { return ::stat(path, status); }
int lstat(const char* path, struct stat* status) { return ::lstat(path, status); }
int open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int close(int descriptor) { return ::close(descriptor); }
ssize_t read(int descriptor, void* buffer, std::size_t size) { return ::read(descriptor, buffer, size); }
ssize_t write(int descriptor, const void* data, std::size_t size) { return ::write(descriptor, data, size); }
int fstat(int descriptor, struct stat* status) { return ::fstat(descriptor, status); }
int fstatfs(int descriptor, struct statfs* status) { return ::fstatfs(descriptor, status); }
int fcntl(int descriptor, int command, int argument) { return ::fcntl(descriptor, command, argument); }
int fsync(int descriptor) { return ::fsync(descriptor); }
int flock(int descriptor, int operation) { return ::flock(descriptor, operation); }
int fchmod(int descriptor, mode_t mode) { return ::fchmod(descriptor, mode); }

int startWriteBack(int descriptor, off_t offset, off_t length) {
#ifdef SYNC_FILE_RANGE_WRITE
  // Starts writing the range's dirty pages without making them durable; that still takes fsync. A
  // length of 0 reaches to the end of the file.
  return ::sync_file_range(descriptor, offset, length, SYNC_FILE_RANGE_WRITE);
#else
  (void)descriptor;
  (void)offset;
  (void)length;
  // No system call runs here to set errno, so a caller would otherwise read a stale value after
  // the -1.
  errno = ENOSYS;
  return -1;
#endif
}

std::FILE* fdopen(int descriptor, const char* mode) { return ::fdopen(descriptor, mode); }
int mkostemp(char* pattern, int flags) { return ::mkostemp(pattern, flags); }
char* mkdtemp(char* pattern) { return ::mkdtemp(pattern); }
int rename(const char* from, const char* to) { return ::rename(from, to); }
int renameNoReplace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  // The kernel checks for `to` and renames in one step, so a file created in between is not
  // overwritten, as it could be with lstat and then rename.
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
  (void)from;
  (void)to;
  errno = ENOSYS;
  return -1;
#endif
}
int link(const char* from, const char* to) { return ::link(from, to); }
int unlink(const char* path) { return ::unlink(path); }
int mkdir(const char* path, mode_t mode) { return ::mkdir(path, mode); }
// The system adds no closing null: the length is the returned count, and a count equal to `size`
// may mean a cut target.
ssize_t readlink(const char* path, char* buffer, std::size_t size) { return ::readlink(path, buffer, size); }
char* getcwd(char* buffer, std::size_t size) { return ::getcwd(buffer, size); }
// Flags of 0 follow a symbolic link, so its target's times change.
int setTimes(const char* path, const struct timespec times[2]) { return ::utimensat(AT_FDCWD, path, times, 0); }

struct Directory {
  DIR* dir;
};

Directory* openDirectory(const char* path) {
  DIR* dir = ::opendir(path);
  return dir == nullptr ? nullptr : new Directory{dir};
}

// The name lies in the stream's own storage, so copy it before the next call or the close. Null
// also stands for a read error.
const char* nextEntry(Directory* directory) {
  dirent* entry = ::readdir(directory->dir);
  return entry == nullptr ? nullptr : entry->d_name;
}

void closeDirectory(Directory* directory) {
  ::closedir(directory->dir);
  delete directory;
}

}  // namespace platform::host
