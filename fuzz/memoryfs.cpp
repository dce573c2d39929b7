// A file system in the process's memory behind the system calls of the file
// operations (platform/hostcalls.h), for the fuzz targets that read and write
// many small files per input: linked into a target, it takes the place of the
// system's calls, and every path the target names (the fuzz folder, the
// current folder, anything else) is in memory. It starts with the current
// folder, empty, and its parents; what the target writes is there until the
// process ends.
//
// It does what the file operations rely on, as the system does: folders and
// regular files (no links: lstat is stat, readlink fails with EINVAL), "." and
// "..", ENOENT, ENOTDIR, EISDIR, EEXIST and ENOTEMPTY where the system gives
// them, O_CREAT, O_EXCL and O_TRUNC, a file that stays readable through the
// descriptors open on it once it is removed or replaced, rename over a file,
// and modification times from the system's clock. Devices, pipes and pseudo
// file systems do not exist here; fstatfs says tmpfs.
#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hostcalls.h"

namespace platform::host {

namespace {

struct Node : std::enable_shared_from_this<Node> {
  bool folder = false;
  mode_t mode = 0644;
  ino_t inode = 0;
  timespec modified{};
  std::string bytes;                                               // a file's
  std::map<std::string, std::shared_ptr<Node>, std::less<>> entries;  // a folder's, in byte order
};

struct OpenFile {
  std::shared_ptr<Node> node;
  int flags = 0;
  std::size_t offset = 0;
};

// Descriptors start far above the system's, so that one given to the wrong
// calls fails at once.
constexpr int kFirstDescriptor = 1 << 20;

// Calls the step for each non-empty component of a path, in order, with
// whether it is the last; stops at the first step that returns false.
template <typename Step>
bool forEachComponent(std::string_view path, bool more, Step&& step) {
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::size_t next = path.find_first_not_of('/', j);
    if (j > i && !step(path.substr(i, j - i), !more && next == std::string_view::npos)) return false;
    i = next == std::string_view::npos ? path.size() : next;
  }
  return true;
}

struct FileSystem {
  std::mutex mutex;
  std::shared_ptr<Node> root;
  std::string current = "/";
  std::vector<std::unique_ptr<OpenFile>> open;
  // The folders of a lookup from the root down (kept to spare allocations).
  std::vector<Node*> trail;
  ino_t nextInode = 2;
  unsigned long long nextName = 0;

  FileSystem() {
    root = make(true, 0755);
    // The current folder of the process, empty, as the fuzz runs give it.
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer) != nullptr && buffer[0] == '/') current = buffer;
    Node* folder = root.get();
    forEachComponent(current, false, [&](std::string_view part, bool) {
      std::shared_ptr<Node>& child = folder->entries[std::string(part)];
      if (!child) child = make(true, 0755);
      folder = child.get();
      return true;
    });
  }

  std::shared_ptr<Node> make(bool isFolder, mode_t mode) {
    auto node = std::make_shared<Node>();
    node->folder = isFolder;
    node->mode = mode & 07777;
    node->inode = nextInode++;
    touch(*node);
    return node;
  }

  static void touch(Node& node) { ::clock_gettime(CLOCK_REALTIME, &node.modified); }

  // What a path names: the folder holding its last component and that
  // component (empty for the root and a path ending at "." or ".."), and the
  // node itself when it exists. False with errno when a folder on the way is
  // missing or not a folder. The name views the path.
  struct Found {
    Node* parent = nullptr;
    std::string_view name;
    Node* node = nullptr;
  };
  bool find(const char* path, Found& found) {
    std::string_view text(path);
    if (text.empty()) {
      errno = ENOENT;
      return false;
    }
    trail.assign(1, root.get());
    found = Found{};
    bool named = false;
    auto step = [&](std::string_view part, bool last) {
      if (part == "." || part == "..") {
        if (part == ".." && trail.size() > 1) trail.pop_back();
        return true;
      }
      Node& folder = *trail.back();
      auto entry = folder.entries.find(part);
      if (last) {
        found.parent = &folder;
        found.name = part;
        found.node = entry == folder.entries.end() ? nullptr : entry->second.get();
        named = true;
        return true;
      }
      if (entry == folder.entries.end()) {
        errno = ENOENT;
        return false;
      }
      if (!entry->second->folder) {
        errno = ENOTDIR;
        return false;
      }
      trail.push_back(entry->second.get());
      return true;
    };
    if (text[0] != '/' && !forEachComponent(current, true, step)) return false;
    if (!forEachComponent(text, false, step)) return false;
    if (!named) {
      // The root, or a path ending at "." or "..": the folder itself.
      found.parent = trail.size() > 1 ? trail[trail.size() - 2] : nullptr;
      found.node = trail.back();
      return true;
    }
    // A path ending in a slash names a folder.
    if (text.back() == '/' && found.node && !found.node->folder) {
      errno = ENOTDIR;
      return false;
    }
    return true;
  }

  // An existing node, or null with errno.
  Node* existing(const char* path) {
    Found found;
    if (!find(path, found)) return nullptr;
    if (!found.node) errno = ENOENT;
    return found.node;
  }

  OpenFile* descriptor(int fd) {
    const long index = static_cast<long>(fd) - kFirstDescriptor;
    if (index < 0 || index >= static_cast<long>(open.size()) || !open[static_cast<std::size_t>(index)]) {
      errno = EBADF;
      return nullptr;
    }
    return open[static_cast<std::size_t>(index)].get();
  }

  int add(std::shared_ptr<Node> node, int flags) {
    auto file = std::make_unique<OpenFile>();
    file->node = std::move(node);
    file->flags = flags;
    for (std::size_t i = 0; i < open.size(); ++i) {
      if (!open[i]) {
        open[i] = std::move(file);
        return kFirstDescriptor + static_cast<int>(i);
      }
    }
    open.push_back(std::move(file));
    return kFirstDescriptor + static_cast<int>(open.size() - 1);
  }

  int openFile(const char* path, int flags, mode_t mode) {
    Found found;
    if (!find(path, found)) return -1;
    const int access = flags & O_ACCMODE;
    if (found.node) {
      if ((flags & O_CREAT) && (flags & O_EXCL)) {
        errno = EEXIST;
        return -1;
      }
      if (found.node->folder && access != O_RDONLY) {
        errno = EISDIR;
        return -1;
      }
      if ((flags & O_TRUNC) && access != O_RDONLY) {
        found.node->bytes.clear();
        touch(*found.node);
      }
      return add(found.node->shared_from_this(), flags);
    }
    if (!(flags & O_CREAT) || found.name.empty()) {
      errno = ENOENT;
      return -1;
    }
    std::shared_ptr<Node> node = make(false, mode & ~currentUmask());
    found.parent->entries[std::string(found.name)] = node;
    touch(*found.parent);
    return add(std::move(node), flags);
  }

  static mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
  }

  static void fill(const Node& node, struct stat* status) {
    std::memset(status, 0, sizeof *status);
    status->st_dev = 1;
    status->st_ino = node.inode;
    status->st_mode = (node.folder ? S_IFDIR : S_IFREG) | node.mode;
    status->st_nlink = 1;
    static const uid_t user = ::getuid();
    static const gid_t group = ::getgid();
    status->st_uid = user;
    status->st_gid = group;
    status->st_size = node.folder ? 4096 : static_cast<off_t>(node.bytes.size());
    status->st_blksize = 4096;
    status->st_blocks = (status->st_size + 511) / 512;
    status->st_mtim = node.modified;
    status->st_ctim = node.modified;
    status->st_atim = node.modified;
  }

  // Fills the name of a pattern ending in "XXXXXX" with six characters
  // not yet used in this process.
  bool fillPattern(char* pattern) {
    const std::size_t size = std::strlen(pattern);
    if (size < 6 || std::strcmp(pattern + size - 6, "XXXXXX") != 0) {
      errno = EINVAL;
      return false;
    }
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned long long n = nextName++;
    for (std::size_t i = 0; i < 6; ++i) {
      pattern[size - 6 + i] = kLetters[n % 36];
      n /= 36;
    }
    return true;
  }
};

FileSystem& fileSystem() {
  static FileSystem* instance = new FileSystem;  // used until the very end
  return *instance;
}

// Stream functions of a descriptor of this file system.
ssize_t streamRead(void* cookie, char* buffer, std::size_t size) {
  return read(static_cast<int>(reinterpret_cast<std::intptr_t>(cookie)), buffer, size);
}

int streamSeek(void* cookie, off64_t* offset, int whence) {
  FileSystem& fs = fileSystem();
  std::lock_guard lock(fs.mutex);
  OpenFile* file = fs.descriptor(static_cast<int>(reinterpret_cast<std::intptr_t>(cookie)));
  if (file == nullptr) return -1;
  long long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<long long>(file->offset)
                                                                : static_cast<long long>(file->node->bytes.size());
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) {
    errno = EINVAL;
    return -1;
  }
  const long long at = base + *offset;
  if (at < 0) {
    errno = EINVAL;
    return -1;
  }
  file->offset = static_cast<std::size_t>(at);
  *offset = at;
  return 0;
}

int streamClose(void* cookie) { return close(static_cast<int>(reinterpret_cast<std::intptr_t>(cookie))); }

}  // namespace

struct Directory {
  std::vector<std::string> names;
  std::size_t next = 0;
};

int stat(const char* path, struct stat* status) {
  FileSystem& fs = fileSystem();
  std::lock_guard lock(fs.mutex);
  Node* node = fs.existing(path);
  if (!node) return -1;
  FileSystem::fill(*node, status);
  return 0;
}

int lstat(const char* path, struct stat* status) { return platform::host::stat(path, status); }

int open(const char* path, int flags, mode_t mode) {
  FileSystem& fs = fileSystem();
  std::lock_guard lock(fs.mutex);
  return fs.openFile(path, flags, mode);
}

int close(int descriptor) {
  FileSystem& fs = fileSystem();
  std::lock_guard lock(fs.mutex);
  if (fs.descriptor(descriptor) == nullptr) return -1;
  fs.open[static_cast<std::size_t>(descriptor - kFirstDescriptor)].reset();
  return 0;
}

ssize_t read(int descriptor, void* buffer, std::size_t size) {
  FileSystem& fs = fileSystem();
  std::lock_guard lock(fs.mutex);
  OpenFile* file = fs.descriptor(descriptor);
  if (file == nullptr) return -1;
  if ((file->flags & O_ACCMODE) == O_WRONLY) {
    errno = EBADF;
    return -1;
  }
  if (file->node->folder) {
    errno = EISDIR;
    return -1;
  }
  const std::string& bytes = file->node->bytes;
  if (file->offset >= bytes.size()) return 0;
  const std::size_t n = std::min(size, bytes.size() - file->offset);
  std::memcpy(buffer, bytes.data() + file->offset, n);
  file->offset += n;
  return static_cast<ssize_t>(n);
}

ssize_t write(int descriptor, const void* data, std::size_t size) {
  FileSystem& fs = fileSystem();
  std::lock_guard lock(fs.mutex);
  OpenFile* file = fs.descriptor(descriptor);
  if (file == nullptr) return -1;
  if ((file->flags & O_ACCMODE) == O_RDONLY) {
    errno = EBADF;
    return -1;
  }
  std::string& bytes = file->node->bytes;
  if (file->flags & O_APPEND) file->offset = bytes.size();
  if (bytes.size() < file->offset + size) bytes.resize(file->offset + size);
  std::memcpy(bytes.data() + file->offset, data, size);
  file->offset += size;
  FileSystem::touch(*file->node);
  return static_cast<ssize_t>(size);
}

int fstat(int descriptor, struct stat* status) {
  FileSystem& fs = fileSystem();
  std::lock_guard lock(fs.mutex);
  OpenFile* file = fs.descriptor(descriptor);
  if (file == nullptr) return -1;
  FileSystem::fill(*file->node, status);
  return 0;
}

int fstatfs(int descriptor, struct statfs* status) {
  FileSystem& fs = fileSystem();
  std::lock_guard lock(fs.mutex);
  if (fs.descriptor(descriptor) == nullptr) return -1;
  std::memset(status, 0, sizeof *status);
  status->f_type = TMPFS_MAGIC;
  status->f_bsize = 4096;
  return 0;
}

int fcntl(int descriptor, int command, int argument) {
  FileSystem& fs = fileSystem();
  std::lock_guard lock(fs.mutex);
  OpenFile* file = fs.descriptor(descriptor);
  if (file == nullptr) return -1;
  if (command == F_GETFL) return file->flags;
  if (command == F_SETFL) {
    constexpr int kChangeable = O_APPEND | O_NONBLOCK;
    file->flags = (file->flags & ~kChangeable) | (argument & kChangeable);
    return 0;
  }
  errno = EINVAL;
  return -1;
}

int fsync(int descriptor) {
  FileSystem& fs = fileSystem();
  std::lock_guard lock(fs.mutex);
  return fs.descriptor(descriptor) == nullptr ? -1 : 0;
}

// One process holds every lock there is.
int flock(int descriptor, int) {
  FileSystem& fs = fileSystem();
  std::lock_guard lock(fs.mutex);
  return fs.descriptor(descriptor) == nullptr ? -1 : 0;
}

int fchmod(int descriptor, mode_t mode) {
  FileSystem& fs = fileSystem();
  std::lock_guard lock(fs.mutex);
  OpenFile* file = fs.descriptor(descriptor);
  if (file == nullptr) return -1;
  file->node->mode = mode & 07777;
  return 0;
}

int startWriteBack(int descriptor, off_t, off_t) {
  FileSystem& fs = fileSystem();
  std::lock_guard lock(fs.mutex);
  return fs.descriptor(descriptor) == nullptr ? -1 : 0;
}

std::FILE* fdopen(int descriptor, const char* mode) {
  {
    FileSystem& fs = fileSystem();
    std::lock_guard lock(fs.mutex);
    if (fs.descriptor(descriptor) == nullptr) return nullptr;
  }
  cookie_io_functions_t functions{};
  functions.read = streamRead;
  functions.seek = streamSeek;
  functions.close = streamClose;
  return ::fopencookie(reinterpret_cast<void*>(static_cast<std::intptr_t>(descriptor)), mode, functions);
}

int mkostemp(char* pattern, int flags) {
  FileSystem& fs = fileSystem();
  std::lock_guard lock(fs.mutex);
  if (!fs.fillPattern(pattern)) return -1;
  return fs.openFile(pattern, O_RDWR | O_CREAT | O_EXCL | (flags & ~O_ACCMODE), 0600);
}

char* mkdtemp(char* pattern) {
  FileSystem& fs = fileSystem();
  std::lock_guard lock(fs.mutex);
  if (!fs.fillPattern(pattern)) return nullptr;
  FileSystem::Found found;
  if (!fs.find(pattern, found)) return nullptr;
  if (found.node || found.name.empty()) {
    errno = EEXIST;
    return nullptr;
  }
  found.parent->entries[std::string(found.name)] = fs.make(true, 0700);
  return pattern;
}

int rename(const char* from, const char* to) {
  FileSystem& fs = fileSystem();
  std::lock_guard lock(fs.mutex);
  FileSystem::Found source, target;
  if (!fs.find(from, source) || !fs.find(to, target)) return -1;
  if (!source.node || source.name.empty() || target.name.empty()) {
    errno = source.node ? EBUSY : ENOENT;
    return -1;
  }
  if (source.node == target.node) return 0;
  if (target.node) {
    if (target.node->folder && !source.node->folder) {
      errno = EISDIR;
      return -1;
    }
    if (!target.node->folder && source.node->folder) {
      errno = ENOTDIR;
      return -1;
    }
    if (target.node->folder && !target.node->entries.empty()) {
      errno = ENOTEMPTY;
      return -1;
    }
  }
  auto entry = source.parent->entries.find(source.name);
  std::shared_ptr<Node> node = entry->second;
  source.parent->entries.erase(entry);
  target.parent->entries[std::string(target.name)] = std::move(node);
  FileSystem::touch(*source.parent);
  FileSystem::touch(*target.parent);
  return 0;
}

// Neither a rename that refuses to replace nor links, as on some file
// systems of the disk: a write that may not replace takes its last way there.
int renameNoReplace(const char*, const char*) {
  errno = EINVAL;
  return -1;
}

int link(const char*, const char*) {
  errno = EPERM;
  return -1;
}

int unlink(const char* path) {
  FileSystem& fs = fileSystem();
  std::lock_guard lock(fs.mutex);
  FileSystem::Found found;
  if (!fs.find(path, found)) return -1;
  if (!found.node) {
    errno = ENOENT;
    return -1;
  }
  if (found.node->folder) {
    errno = EISDIR;
    return -1;
  }
  found.parent->entries.erase(found.parent->entries.find(found.name));
  FileSystem::touch(*found.parent);
  return 0;
}

int mkdir(const char* path, mode_t mode) {
  FileSystem& fs = fileSystem();
  std::lock_guard lock(fs.mutex);
  FileSystem::Found found;
  if (!fs.find(path, found)) return -1;
  if (found.node) {
    errno = EEXIST;
    return -1;
  }
  found.parent->entries[std::string(found.name)] = fs.make(true, mode & ~FileSystem::currentUmask());
  FileSystem::touch(*found.parent);
  return 0;
}

ssize_t readlink(const char* path, char*, std::size_t) {
  FileSystem& fs = fileSystem();
  std::lock_guard lock(fs.mutex);
  if (!fs.existing(path)) return -1;
  errno = EINVAL;
  return -1;
}

int setTimes(const char* path, const struct timespec times[2]) {
  FileSystem& fs = fileSystem();
  std::lock_guard lock(fs.mutex);
  Node* node = fs.existing(path);
  if (!node) return -1;
  // Access times are not kept: the modification time stands for all three.
  node->modified = times[1];
  return 0;
}

char* getcwd(char* buffer, std::size_t size) {
  FileSystem& fs = fileSystem();
  std::lock_guard lock(fs.mutex);
  if (size <= fs.current.size()) {
    errno = ERANGE;
    return nullptr;
  }
  std::memcpy(buffer, fs.current.c_str(), fs.current.size() + 1);
  return buffer;
}

Directory* openDirectory(const char* path) {
  FileSystem& fs = fileSystem();
  std::lock_guard lock(fs.mutex);
  Node* node = fs.existing(path);
  if (!node) return nullptr;
  if (!node->folder) {
    errno = ENOTDIR;
    return nullptr;
  }
  auto directory = new Directory;
  directory->names.reserve(node->entries.size() + 2);
  directory->names.emplace_back(".");
  directory->names.emplace_back("..");
  for (const auto& entry : node->entries) directory->names.push_back(entry.first);
  return directory;
}

const char* nextEntry(Directory* directory) {
  if (directory->next >= directory->names.size()) return nullptr;
  return directory->names[directory->next++].c_str();
}

void closeDirectory(Directory* directory) { delete directory; }

}  // namespace platform::host
