// Opening a file for reading only when it is a regular file of a real file
// system and not too large to be a user's file.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// Largest file the readers open and the copy copies: 256 MiB, far above any
// design, shape, frame or settings file a user makes, and small enough that a
// file named by mistake (a disk image, a core dump) is refused at once.
constexpr unsigned long long kMaxReadFileSize = 256ull << 20;

namespace detail {

// For the file operations' own sources: a read-only descriptor or stream of
// the host file; -1 or null with errno EISDIR for a directory, EINVAL for
// anything but a regular file and for the kernel's pseudo file systems, EFBIG
// above maxSize, else the system's.
int openRegularDescriptor(const std::string& host, unsigned long long maxSize = kMaxReadFileSize);
std::FILE* openRegularFile(const std::string& host);
// Whether an open descriptor is on one of the kernel's pseudo file systems
// (\proc, \sys, cgroups and the like).
bool onPseudoFileSystem(int fd);

}  // namespace detail

}  // namespace platform
