// Opening files for reading: regular files of real file systems only.
#include "platform/regularfile.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cerrno>

#include "platform/hostcalls.h"

namespace platform::detail {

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
// maxSize EFBIG.
int openRegularDescriptor(const std::string& host, unsigned long long maxSize) {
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
  } else if (static_cast<unsigned long long>(st.st_size) > maxSize) {
    refused = EFBIG;
  }
  if (refused != 0) {
    host::close(fd);
    errno = refused;
    return -1;
  }
  // The descriptor was opened read-only with no status flag but O_NONBLOCK
  // (O_CLOEXEC is a descriptor flag), so clearing every status flag clears
  // just that one without asking for the others first.
  host::fcntl(fd, F_SETFL, 0);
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

}  // namespace platform::detail
