// The system calls under the file operations of files.h, in one place and
// with the system's own meaning (return values and errno as the calls give
// them). The program links the system's (hostcalls.cpp); a build that wants
// the files in memory links a file system of its own that defines every one
// of these in their place, and the file operations above stay as they are.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>

#include <cstddef>
#include <cstdio>

namespace platform::host {

int stat(const char* path, struct stat* status);
int lstat(const char* path, struct stat* status);
int open(const char* path, int flags, mode_t mode = 0);
int close(int descriptor);
ssize_t read(int descriptor, void* buffer, std::size_t size);
ssize_t write(int descriptor, const void* data, std::size_t size);
int fstat(int descriptor, struct stat* status);
int fstatfs(int descriptor, struct statfs* status);
// F_GETFL and F_SETFL only.
int fcntl(int descriptor, int command, int argument);
int fsync(int descriptor);
int flock(int descriptor, int operation);
int fchmod(int descriptor, mode_t mode);
// sync_file_range with SYNC_FILE_RANGE_WRITE; -1 (ENOSYS) where there is none.
int startWriteBack(int descriptor, off_t offset, off_t length);
// A stream over an open descriptor, which it then owns.
std::FILE* fdopen(int descriptor, const char* mode);
int mkostemp(char* pattern, int flags);
char* mkdtemp(char* pattern);
int rename(const char* from, const char* to);
// renameat2 with RENAME_NOREPLACE relative to the current folder: EEXIST when
// `to` is there; EINVAL (or ENOSYS) where the file system or the system has
// no such rename.
int renameNoReplace(const char* from, const char* to);
int link(const char* from, const char* to);
int unlink(const char* path);
int mkdir(const char* path, mode_t mode);
ssize_t readlink(const char* path, char* buffer, std::size_t size);
char* getcwd(char* buffer, std::size_t size);
// utimensat relative to the current folder: the access and modification times.
int setTimes(const char* path, const struct timespec times[2]);

// Reading a folder: its entries' names ("." and ".." among them) one by one,
// null at the end.
struct Directory;
Directory* openDirectory(const char* path);
const char* nextEntry(Directory* directory);
void closeDirectory(Directory* directory);

}  // namespace platform::host
