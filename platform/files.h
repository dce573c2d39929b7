// The host file system seen through program paths (Windows form, Shift-JIS):
// mapping to host paths with case-insensitive resolution, file operations, the
// atomic copy, and the text-mode reader and committing writer.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Longest path the program handles (buffers of 260 characters).
constexpr std::size_t kMaxPath = 259;

// Largest file the readers open and the copy copies: 256 MiB, far above any
// design, shape, frame or settings file a user makes, and small enough that a
// file named by mistake (a disk image, a core dump) is refused at once.
constexpr unsigned long long kMaxReadFileSize = 256ull << 20;

// Program path -> host path: Shift-JIS to UTF-8, drive dropped, backslashes
// (outside two-byte characters) to slashes, repeated separators collapsed, and
// each component that does not exist as spelled matched ignoring ASCII case.
std::string toHostPath(std::string_view programPath);
// A program path as the user knows it from the host, for the texts shown: still
// Shift-JIS, the drive dropped, backslashes (outside two-byte characters) as
// slashes, repeated separators collapsed; nothing looked up. Relative paths
// stay relative. What is stored in files keeps the program form.
std::string displayPath(std::string_view programPath);
// Host path -> program path: UTF-8 to Shift-JIS, slashes to backslashes.
std::string fromHostPath(std::string_view hostPath);

// The running program's own path, absolute, in program form; symbolic links are
// not resolved. `argv0` is the first argument of the entry function.
std::string programFilePath(const char* argv0);
// The file of the running program itself, in program form, every symbolic
// link resolved; empty when the system does not tell.
std::string runningProgramFile();

// The folder of the user's configuration files, in program form without a
// closing backslash: $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config; empty when neither is an absolute path.
std::string userConfigDirectory();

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

// What tells one state of a file from another: its identity (device and
// inode), size and modification time to the nanosecond. A file rewritten or
// replaced gets another.
struct FileState {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = 0;
  long long modifiedSeconds = 0;
  long modifiedNanoseconds = 0;
  bool operator==(const FileState&) const = default;
};
// The state of the file a path names (links followed); nothing when it
// cannot be looked at.
std::optional<FileState> fileState(std::string_view path);

// An advisory lock (flock) on a lock file, held until release or destruction;
// the lock file itself is left for the next holder.
class FileLock {
 public:
  enum class Result { kHeld, kBusy, kFailed };
  FileLock() = default;
  ~FileLock() { release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Takes the lock on path (the file is created when missing) unless another
  // holder, in this or another process, has it (kBusy); kFailed when the file
  // cannot be opened. Never waits.
  Result tryAcquire(std::string_view path);
  void release();

 private:
  int fd_ = -1;
};
bool isDirectory(std::string_view path);
// One level; a new folder gets `mode` less the umask.
bool createDirectory(std::string_view path, unsigned mode = 0777);
bool deleteFile(std::string_view path);       // a missing file is no error

// Copies source over target through a temporary file in the target's folder
// that is renamed over the target: a failed copy leaves the old target as it
// was. Fails when source and target are the same file, and for a source that
// the readers refuse (see BinaryFile). On failure errno tells.
//
// Files written by the copy and by TextWriter:
// - Modes: a new file gets 0666 less the umask (never the source's bits); a
//   replaced file keeps its permission bits (set-id bits dropped).
// - Symbolic links: a target that is a link is replaced by the new file, the
//   file it pointed at is left alone (no planted link writes elsewhere);
//   TextWriter opened with Link::kWriteThrough (the profiles) replaces the
//   file the link finally names instead, atomically beside that file.
// - Temporary files ".NAME.ladder-PID-XXXXXX" beside the target: removed when
//   the write fails, is abandoned, or is ended by SIGINT, SIGTERM or SIGHUP
//   (whose default action then follows). The first write into a folder in a
//   run removes the ones of that pattern left by processes that are gone
//   (killed outright), or older than a day.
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
// Files of the kernel's pseudo file systems (procfs, sysfs, debugfs, tracefs,
// securityfs, cgroup, devpts, bpf, pstore, efivarfs, selinuxfs, configfs and
// the like) are refused too (EINVAL), and files larger than kMaxReadFileSize
// (EFBIG).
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
  // the line is consumed, never stored); nothing when the file has no more
  // bytes. A line is read no further than `readLimit` bytes: a longer one
  // ends there, the rest left unread.
  std::optional<std::string> readLine(std::size_t capacity, std::size_t readLimit = SIZE_MAX);
  void close();

 private:
  std::FILE* file_ = nullptr;
};

// A text-mode writer: every line feed reaches the file as CR LF. Output goes to
// a temporary file in the target's folder; `commit` makes it the target.
// Without a commit the target is untouched and the temporary file is removed.
// Output is gathered in a buffer of its own and written in large blocks, the
// system asked to start writing them back every few blocks. Errors are kept
// and tested by the caller at the end; after the first one every further write
// returns at once, without formatting.
class TextWriter {
 public:
  // What a target that is a symbolic link becomes (see copyFile).
  enum class Link { kReplace, kWriteThrough };

  TextWriter() = default;
  explicit TextWriter(std::string_view path) { open(path); }
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  bool open(std::string_view path, Link link = Link::kReplace);
  bool isOpen() const { return descriptor_ >= 0; }
  // printf-style formatting of the format strings as the file formats give them.
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void printv(const char* format, std::va_list args);
  void write(std::string_view text);
  // Writes bytes as they are, line feeds untranslated: for rewriting a file
  // whose own line ends must stay as they were (the INI profiles).
  void writeBytes(std::string_view bytes);
  // Writes rows of bytes as they are, row r ending at rowEnds[r] in bytes,
  // each row one logical write as writeBytes of it would be; large ones go to
  // the system straight from bytes, without a copy through the buffer.
  // Returns how many rows were written before the one that failed (all of
  // them when none failed); nothing after that one is written.
  std::size_t writeRows(std::string_view bytes, std::span<const std::size_t> rowEnds);
  bool failed() const { return failed_; }
  int errorNumber() const { return errorNumber_; }
  // Flushes and renames the temporary file over the target; false (and the
  // target untouched) when anything failed on the way.
  bool commit();
  // Closes and removes the temporary file without touching the target.
  void abandon();

 private:
  void fail(int errorNumber);
  // One logical write: a piece of text as it reaches the file.
  void writeRaw(const char* data, std::size_t size);
  void writeOut(const char* data, std::size_t size);
  // Bytes already counted as logical writes.
  void writeBlock(const char* data, std::size_t size);
  void flush();

  int descriptor_ = -1;
  std::unique_ptr<char[]> buffer_;
  std::size_t buffered_ = 0;
  unsigned long long written_ = 0;         // bytes handed to the system
  unsigned long long writtenBackTo_ = 0;   // where the last early write-back ended
  std::string formatted_;                  // the text of the current print
  std::string temporaryPath_;  // host form
  std::string targetPath_;     // host form
  bool failed_ = false;
  int errorNumber_ = 0;
};

// Asks the system to start writing `length` bytes from `offset` of an open
// file to its device without waiting for them, so that a later fsync has less
// left to do. Only advice: false where the system has no such request or
// refuses it, and nothing else changes.
bool startWriteBack(int descriptor, unsigned long long offset, unsigned long long length);

// Fault injection for tests: the n-th logical write from now (1 = the next
// one) fails with EIO; 0 switches it off. Logical writes are the pieces of
// text a TextWriter is given (each line's text and each line break apart) and
// the blocks copyFile writes, whatever the buffering below them; a writer that
// has failed makes none.
void failWriteAt(long n);
// Writes counted since the last failWriteAt (for tests that try every position).
long writesCounted();

}  // namespace platform
