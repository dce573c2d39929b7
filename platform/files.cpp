// Program paths on the POSIX file system.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/sjis.h"

namespace platform {

namespace {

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
  return ::stat(host.c_str(), &st) == 0;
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
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return {};
  std::string best;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view candidate(entry->d_name);
    if (!equalsIgnoreCase(candidate, name)) continue;
    if (best.empty() || candidate < std::string_view(best)) best = std::string(candidate);
  }
  ::closedir(dir);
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

std::string toHostPath(std::string_view programPath) {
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
  std::string host = toUtf8(separated);
  if (host.empty() || hostExists(host)) return host;

  bool absolute = host[0] == '/';
  bool trailingSlash = host.size() > 1 && host.back() == '/';
  std::vector<std::string> parts = components(host);
  std::string resolved = absolute ? "/" : "";
  std::size_t k = 0;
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
  }
  for (; k < parts.size(); ++k) {
    if (!resolved.empty() && resolved.back() != '/') resolved += '/';
    resolved += parts[k];
  }
  if (trailingSlash && resolved.back() != '/') resolved += '/';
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
  while (!::getcwd(buffer.data(), buffer.size())) {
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

namespace {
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
  return hostExists(toHostPath(path));
}

bool isDirectory(std::string_view path) {
  if (path.empty()) return false;
  struct stat st;
  return ::stat(toHostPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool createDirectory(std::string_view path) {
  if (path.empty()) return false;
  return ::mkdir(toHostPath(path).c_str(), 0777) == 0;
}

bool deleteFile(std::string_view path) {
  if (path.empty()) return true;
  std::string host = toHostPath(path);
  if (::unlink(host.c_str()) == 0) return true;
  return errno == ENOENT;
}

namespace {

// A temporary file beside `targetHost`; returns its descriptor, -1 on failure.
int createTemporaryBeside(const std::string& targetHost, std::string& temporaryHost) {
  std::string folder = hostFolderOf(targetHost);
  std::string name = hostNameOf(targetHost);
  temporaryHost = (folder == "/" ? std::string("/") : folder + "/") + "." + name + ".ladder-XXXXXX";
  std::vector<char> pattern(temporaryHost.begin(), temporaryHost.end());
  pattern.push_back('\0');
  int fd = ::mkstemp(pattern.data());
  if (fd >= 0) temporaryHost = pattern.data();
  return fd;
}

// Opens a regular file for reading, nothing else: a device or a pipe that a
// damaged or hand-edited file names (\dev\zero, a FIFO) would be read without
// end or block the program. Directories give EISDIR, other kinds EINVAL.
int openRegularDescriptor(const std::string& host) {
  int fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  int refused = 0;
  if (::fstat(fd, &st) != 0) {
    refused = errno;
  } else if (S_ISDIR(st.st_mode)) {
    refused = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    refused = EINVAL;
  }
  if (refused != 0) {
    ::close(fd);
    errno = refused;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::FILE* openRegularFile(const std::string& host) {
  int fd = openRegularDescriptor(host);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    int saved = errno;
    ::close(fd);
    errno = saved;
  }
  return file;
}

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    if (injectedWriteFault()) return false;
    ssize_t n = ::write(fd, data, size);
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
  if (::fstat(in, &sourceStat) != 0) {
    int saved = errno;
    ::close(in);
    errno = saved;
    return false;
  }
  struct stat targetStat;
  if (::stat(targetHost.c_str(), &targetStat) == 0 && targetStat.st_dev == sourceStat.st_dev &&
      targetStat.st_ino == sourceStat.st_ino) {
    ::close(in);
    errno = EINVAL;
    return false;
  }
  std::string temporaryHost;
  int out = createTemporaryBeside(targetHost, temporaryHost);
  if (out < 0) {
    int saved = errno;
    ::close(in);
    errno = saved;
    return false;
  }
  bool ok = true;
  std::vector<char> buffer(65536);
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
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
  if (ok) ::fchmod(out, sourceStat.st_mode & 0777);
  if (ok && ::fsync(out) != 0) ok = false, saved = errno;
  if (::close(out) != 0 && ok) ok = false, saved = errno;
  ::close(in);
  if (ok && ::rename(temporaryHost.c_str(), targetHost.c_str()) != 0) ok = false, saved = errno;
  if (!ok) {
    ::unlink(temporaryHost.c_str());
    errno = saved;
  }
  return ok;
}

std::string errorText(int errorNumber) { return toSjis(std::strerror(errorNumber)); }

std::vector<DirectoryEntry> listDirectory(std::string_view path) {
  std::vector<DirectoryEntry> entries;
  std::string host = toHostPath(path);
  DIR* dir = ::opendir(host.empty() ? "." : host.c_str());
  if (!dir) return entries;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    std::string full = (host.empty() || host.back() == '/' ? host : host + "/") + name;
    bool folder = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    entries.push_back({fromHostPath(name), folder});
  }
  ::closedir(dir);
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

std::optional<std::string> TextReader::readLine(std::size_t capacity) {
  if (!file_) return std::nullopt;
  std::string line;
  bool any = false;
  int ch;
  while ((ch = std::fgetc(file_)) != EOF) {
    any = true;
    if (ch == '\n') break;
    line.push_back(static_cast<char>(ch));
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

TextWriter::~TextWriter() { abandon(); }

bool TextWriter::open(std::string_view path) {
  abandon();
  failed_ = false;
  errorNumber_ = 0;
  targetPath_ = toHostPath(path);
  int fd = createTemporaryBeside(targetPath_, temporaryPath_);
  if (fd < 0) {
    fail(errno);
    temporaryPath_.clear();
    return false;
  }
  ::fchmod(fd, 0666 & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }());
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    fail(errno);
    ::close(fd);
    ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
    return false;
  }
  return true;
}

void TextWriter::fail(int errorNumber) {
  if (!failed_) errorNumber_ = errorNumber;
  failed_ = true;
}

// After the first failure nothing more is formatted or written: the output is
// abandoned anyway, and a full disk must not cost a failing write per line.
void TextWriter::writeRaw(const char* data, std::size_t size) {
  if (!file_ || size == 0 || failed_) return;
  if (injectedWriteFault() || std::fwrite(data, 1, size, file_) != size) fail(errno ? errno : EIO);
}

void TextWriter::write(std::string_view text) {
  if (failed_) return;
  if (!file_) {
    fail(EBADF);
    return;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    writeRaw(text.data() + start, i - start);
    writeRaw("\r\n", 2);
    start = i + 1;
  }
  writeRaw(text.data() + start, text.size() - start);
}

void TextWriter::writeBytes(std::string_view bytes) {
  if (failed_) return;
  if (!file_) {
    fail(EBADF);
    return;
  }
  writeRaw(bytes.data(), bytes.size());
}

void TextWriter::printv(const char* format, std::va_list args) {
  if (failed_) return;
  char small[1024];
  std::va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) {
    fail(EINVAL);
    return;
  }
  if (static_cast<std::size_t>(n) < sizeof small) {
    write(std::string_view(small, static_cast<std::size_t>(n)));
    return;
  }
  std::vector<char> large(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(large.data(), large.size(), format, args);
  write(std::string_view(large.data(), static_cast<std::size_t>(n)));
}

void TextWriter::print(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  printv(format, args);
  va_end(args);
}

bool TextWriter::commit() {
  if (!file_) return false;
  if (std::fflush(file_) != 0) fail(errno);
  if (!failed_ && ::fsync(::fileno(file_)) != 0) fail(errno);
  if (std::fclose(file_) != 0) fail(errno);
  file_ = nullptr;
  if (!failed_ && ::rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0) fail(errno);
  if (failed_) ::unlink(temporaryPath_.c_str());
  temporaryPath_.clear();
  return !failed_;
}

void TextWriter::abandon() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
  temporaryPath_.clear();
}

void failWriteAt(long n) {
  writeFaultCountdown = n;
  writeCount = 0;
}

long writesCounted() { return writeCount; }

}  // namespace platform
