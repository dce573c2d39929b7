// The host file system seen through program paths (Windows form, Shift-JIS):
// mapping to host paths with case-insensitive resolution, file operations, the
// atomic copy, and the text-mode reader and committing writer.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Longest path the program handles (buffers of 260 characters).
constexpr std::size_t kMaxPath = 259;

// Program path -> host path: Shift-JIS to UTF-8, drive dropped, backslashes
// (outside two-byte characters) to slashes, repeated separators collapsed, and
// each component that does not exist as spelled matched ignoring ASCII case.
std::string toHostPath(std::string_view programPath);
// Host path -> program path: UTF-8 to Shift-JIS, slashes to backslashes.
std::string fromHostPath(std::string_view hostPath);

// The running program's own path, absolute, in program form; symbolic links are
// not resolved. `argv0` is the first argument of the entry function.
std::string programFilePath(const char* argv0);
// The program path of this run, set once by the entry function from its first
// argument (tests set it to a path of their own); empty until set.
void setProgramPath(std::string_view programPath);
const std::string& programPath();
// The current directory in program form, ending with a backslash.
std::string currentDirectory();
// Full path of a name: relative names against the current directory, '/' as
// '\', "." and ".." components and repeated backslashes collapsed. The result
// may exceed kMaxPath; callers enforce their capacity.
std::string fullPathName(std::string_view name);

bool fileExists(std::string_view path);   // a file or a directory
bool isDirectory(std::string_view path);
bool createDirectory(std::string_view path);  // one level
bool deleteFile(std::string_view path);       // a missing file is no error

// Copies source over target through a temporary file in the target's folder
// that is renamed over the target: a failed copy leaves the old target as it
// was. Fails when source and target are the same file, and for a source that
// is no regular file (a folder, a device, a pipe). On failure errno tells.
bool copyFile(std::string_view source, std::string_view target);

// The system's text for an error number (strerror), in Shift-JIS.
std::string errorText(int errorNumber);

struct DirectoryEntry {
  std::string name;  // program form
  bool isDirectory = false;
};
// Entries of a folder sorted by name, without "." and ".."; empty when it
// cannot be read.
std::vector<DirectoryEntry> listDirectory(std::string_view path);

// Reading a file's bytes as they are (the token reader's blocks). Only regular
// files open: a device or a pipe (\dev\zero, a FIFO) would never end or block.
class BinaryFile {
 public:
  BinaryFile() = default;
  explicit BinaryFile(std::string_view path) { open(path); }
  ~BinaryFile() { close(); }
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;

  bool open(std::string_view path);
  bool isOpen() const { return file_ != nullptr; }
  // Reads up to `size` bytes; returns the count read (0 at the end or on error).
  std::size_t read(void* buffer, std::size_t size);
  void close();

 private:
  std::FILE* file_ = nullptr;
};

// Reading text lines; a carriage return before a line feed is dropped. Only
// regular files open, as for BinaryFile.
class TextReader {
 public:
  TextReader() = default;
  explicit TextReader(std::string_view path) { open(path); }
  ~TextReader() { close(); }
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  bool open(std::string_view path);
  bool isOpen() const { return file_ != nullptr; }
  // The next line without its line break, cut to `capacity` bytes (the rest of
  // the line is consumed); nothing when the file has no more bytes.
  std::optional<std::string> readLine(std::size_t capacity);
  void close();

 private:
  std::FILE* file_ = nullptr;
};

// A text-mode writer: every line feed reaches the file as CR LF. Output goes to
// a temporary file in the target's folder; `commit` makes it the target.
// Without a commit the target is untouched and the temporary file is removed.
// Errors are kept and tested by the caller at the end; after the first one
// every further write returns at once, without formatting.
class TextWriter {
 public:
  TextWriter() = default;
  explicit TextWriter(std::string_view path) { open(path); }
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  bool open(std::string_view path);
  bool isOpen() const { return file_ != nullptr; }
  // printf-style formatting of the format strings as the file formats give them.
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void printv(const char* format, std::va_list args);
  void write(std::string_view text);
  // Writes bytes as they are, line feeds untranslated: for rewriting a file
  // whose own line ends must stay as they were (the INI profiles).
  void writeBytes(std::string_view bytes);
  bool failed() const { return failed_; }
  int errorNumber() const { return errorNumber_; }
  // Flushes and renames the temporary file over the target; false (and the
  // target untouched) when anything failed on the way.
  bool commit();
  // Closes and removes the temporary file without touching the target.
  void abandon();

 private:
  void fail(int errorNumber);
  void writeRaw(const char* data, std::size_t size);

  std::FILE* file_ = nullptr;
  std::string temporaryPath_;  // host form
  std::string targetPath_;     // host form
  bool failed_ = false;
  int errorNumber_ = 0;
};

// Fault injection for tests: the n-th physical write from now (1 = the next
// one) of a TextWriter or copyFile fails with EIO; 0 switches it off.
void failWriteAt(long n);
// Writes counted since the last failWriteAt (for tests that try every position).
long writesCounted();

}  // namespace platform
