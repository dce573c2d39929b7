// The readers of bytes and of text lines.
#include "platform/filereaders.h"

#include "platform/hostpath.h"
#include "platform/regularfile.h"
#include "platform/sjis.h"

namespace platform {

bool BinaryFile::open(std::string_view path, FolderListings* listings) {
  close();
  file_ = detail::openRegularFile(toHostPath(path, listings));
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

bool TextReader::open(std::string_view path, FolderListings* listings) {
  close();
  file_ = detail::openRegularFile(toHostPath(path, listings));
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

}  // namespace platform
