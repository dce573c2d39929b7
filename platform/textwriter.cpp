// The text-mode writer that replaces its target only when committed.
#include "platform/textwriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/folderlistings.h"
#include "platform/hostcalls.h"
#include "platform/hostpath.h"
#include "platform/numberformat.h"
#include "platform/temporaryfiles.h"
#include "platform/writefaults.h"

namespace platform {

namespace {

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
      std::string folder = detail::hostFolderOf(host);
      link = (folder == "/" ? std::string("/") : folder + "/") + link;
    }
    host = link;
  }
  return host;
}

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

void TextWriter::restart(FolderListings* listings) {
  abandon();
  failed_ = false;
  errorNumber_ = 0;
  buffered_ = 0;
  written_ = 0;
  writtenBackTo_ = 0;
  listings_ = listings;
  if (!buffer_) buffer_ = std::make_unique<char[]>(kWriterBufferSize);
}

bool TextWriter::open(std::string_view path, Link link, FolderListings* listings, std::optional<unsigned> sourceMode) {
  restart(listings);
  targetPath_ = toHostPath(path, listings);
  if (link == Link::kWriteThrough) targetPath_ = followLinks(targetPath_);
  int fd = detail::createTemporaryBeside(targetPath_, temporaryPath_, listings, sourceMode);
  if (fd < 0) {
    fail(errno);
    temporaryPath_.clear();
    return false;
  }
  descriptor_ = fd;
  return true;
}

void TextWriter::openSink(TextSink& sink) {
  restart(nullptr);
  sink_ = &sink;
}

void TextWriter::fail(int errorNumber) {
  if (!failed_) errorNumber_ = errorNumber;
  failed_ = true;
}

// Hands bytes to the system; after a failure nothing more is written, since
// the file can only be abandoned.
void TextWriter::writeOut(const char* data, std::size_t size) {
  if (failed_) return;
  if (sink_ != nullptr) {
    if (size > 0 && !sink_->take(std::string_view(data, size))) fail(ECANCELED);
    return;
  }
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
  if (!isOpen() || size == 0 || failed_) return;
  if (detail::injectedWriteFault()) {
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
  if (!isOpen()) {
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
  if (!isOpen()) {
    fail(EBADF);
    return;
  }
  writeRaw(bytes.data(), bytes.size());
}

std::size_t TextWriter::writeRows(std::string_view bytes, std::span<const std::size_t> rowEnds) {
  if (failed_) return 0;
  if (!isOpen()) {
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
    if (detail::injectedWriteFault()) break;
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
  if (sink_ != nullptr) {
    flush();
    sink_ = nullptr;
    return !failed_;
  }
  if (descriptor_ < 0) return false;
  flush();
  // A file committed alone counts no fault at its sync and rename: those are
  // the steps of a group's commit.
  syncTemporary(CommitStep::kUncounted);
  closeTemporary();
  renameOverTarget(CommitStep::kUncounted);
  return !failed_;
}

void TextWriter::finishWriting() {
  if (descriptor_ < 0) {
    fail(EBADF);
    return;
  }
  flush();
}

void TextWriter::syncTemporary(CommitStep step) {
  if (failed_) return;
  if ((step == CommitStep::kCounted && detail::injectedWriteFault()) || host::fsync(descriptor_) != 0) fail(errno);
}

void TextWriter::closeTemporary() {
  if (descriptor_ < 0) return;
  if (host::close(descriptor_) != 0) fail(errno);
  descriptor_ = -1;
}

void TextWriter::renameOverTarget(CommitStep step) {
  if (temporaryPath_.empty()) return;
  if (!failed_ && ((step == CommitStep::kCounted && detail::injectedWriteFault()) ||
                   host::rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0)) {
    fail(errno);
  }
  if (failed_) {
    detail::removeTemporary(temporaryPath_, listings_);
  } else {
    detail::renamedTemporary(temporaryPath_, targetPath_, listings_);
  }
  temporaryPath_.clear();
}

void TextWriter::renameOntoMissingTarget() {
  if (temporaryPath_.empty()) return;
  if (!failed_) {
    const int error = detail::injectedWriteFault() ? EIO : detail::renameWithoutReplacing(temporaryPath_, targetPath_);
    if (error == EEXIST) {
      keptTarget_ = true;
    } else if (error != 0) {
      fail(error);
    }
  }
  if (failed_ || keptTarget_) {
    detail::removeTemporary(temporaryPath_, listings_);
    // Another program made the target: the run's listing sees it too.
    if (keptTarget_ && listings_) listings_->entryAdded(targetPath_);
  } else {
    detail::renamedTemporary(temporaryPath_, targetPath_, listings_);
  }
  temporaryPath_.clear();
}

void TextWriter::abandon() {
  sink_ = nullptr;
  if (descriptor_ >= 0) host::close(descriptor_);
  descriptor_ = -1;
  buffered_ = 0;
  if (!temporaryPath_.empty()) detail::removeTemporary(temporaryPath_, listings_);
  temporaryPath_.clear();
}

}  // namespace platform
