// Reading files: their bytes as they are, or text lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/regularfile.h"

namespace platform {

class FolderListings;

// Reading a file's bytes as they are (the token reader's blocks). Only regular
// files open: a device or a pipe (\dev\zero, a FIFO) would never end or block.
// Files of the kernel's pseudo file systems (procfs, sysfs, debugfs, tracefs,
// securityfs, cgroup, devpts, bpf, pstore, efivarfs, selinuxfs, configfs and
// the like) are refused too (EINVAL), and files larger than kMaxReadFileSize
// (EFBIG).
class BinaryFile {
 public:
  BinaryFile() = default;
  explicit BinaryFile(std::string_view path, FolderListings* listings = nullptr) { open(path, listings); }
  ~BinaryFile() { close(); }
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;

  // `listings` as for toHostPath. A file larger than maxSize is refused
  // (EFBIG): a reader that reads only the start of a file written by this
  // program may take a larger bound. On failure errno says why.
  bool open(std::string_view path, FolderListings* listings = nullptr,
            unsigned long long maxSize = kMaxReadFileSize);
  bool isOpen() const { return descriptor_ >= 0; }
  // Reads up to `size` bytes; returns the count read (0 at the end or on error).
  std::size_t read(void* buffer, std::size_t size);
  void close();

 private:
  // The readers take whole blocks of their own, so the bytes go straight from
  // the descriptor into them, without a stream's buffer in between.
  int descriptor_ = -1;
};

// Reading text lines; a carriage return before a line feed is dropped. Only
// regular files open, as for BinaryFile.
class TextReader {
 public:
  TextReader() = default;
  explicit TextReader(std::string_view path, FolderListings* listings = nullptr) { open(path, listings); }
  ~TextReader() { close(); }
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // `listings` as for toHostPath.
  bool open(std::string_view path, FolderListings* listings = nullptr);
  bool isOpen() const { return file_ != nullptr; }
  // The next line without its line break, cut to `capacity` bytes (the rest of
  // the line is consumed, never stored); nothing when the file has no more
  // bytes. A line is read no further than `readLimit` bytes: a longer one
  // ends there, the rest left unread.
  std::optional<std::string> readLine(std::size_t capacity, std::size_t readLimit = SIZE_MAX);
  void close();

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace platform
