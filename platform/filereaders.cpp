// The readers of bytes and of text lines.
#include "platform/filereaders.h"

#include <cerrno>

#include "platform/hostcalls.h"
#include "platform/hostpath.h"
#include "platform/regularfile.h"
#include "platform/sjis.h"

namespace platform {

namespace {

// A read-only descriptor of the regular file a program path names. Nearly
// every path a reader is given was just found and is spelled as its file
// exists: that one opens at once and is checked on the open descriptor, with
// no lookup before. Any other is resolved first (toHostPath) and opened as
// resolved, so what fails fails as the resolved path does, with its errno.
int openForReading(std::string_view path, FolderListings* listings, unsigned long long maxSize) {
  std::string host = toUtf8(displayPath(path));
  if (!host.empty()) {
    int descriptor = detail::openRegularDescriptor(host, maxSize);
    if (descriptor >= 0) return descriptor;
  }
  return detail::openRegularDescriptor(toHostPath(path, listings), maxSize);
}

}  // namespace

bool BinaryFile::open(std::string_view path, FolderListings* listings, unsigned long long maxSize) {
  close();
  descriptor_ = openForReading(path, listings, maxSize);
  return descriptor_ >= 0;
}

std::size_t BinaryFile::read(void* buffer, std::size_t size) {
  if (descriptor_ < 0) return 0;
  // As a stream reads: on until `size` bytes, the end or an error.
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    ssize_t count = host::read(descriptor_, bytes + done, size - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    done += static_cast<std::size_t>(count);
  }
  return done;
}

void BinaryFile::close() {
  if (descriptor_ >= 0) host::close(descriptor_);
  descriptor_ = -1;
}

bool TextReader::open(std::string_view path, FolderListings* listings) {
  close();
  int descriptor = openForReading(path, listings, kMaxReadFileSize);
  if (descriptor < 0) return false;
  file_ = host::fdopen(descriptor, "rb");
  if (!file_) {
    int saved = errno;
    host::close(descriptor);
    errno = saved;
    return false;
  }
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

}  // namespace platform
