// The text-mode writer whose output becomes its target only when committed.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

class FolderListings;

// Where a writer opened on a sink sends its output in place of a file: the
// bytes as the file would receive them (line feeds already CR LF), in pieces
// of any size.
class TextSink {
 public:
  virtual ~TextSink() = default;
  // false when the sink takes no more: the writer fails (ECANCELED).
  virtual bool take(std::string_view bytes) = 0;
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
  explicit TextWriter(std::string_view path, FolderListings* listings = nullptr) {
    open(path, Link::kReplace, listings);
  }
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // With `listings` (see toHostPath), the target is looked up through them
  // and, once committed, is in its folder's listing at once. sourceMode is
  // the mode of the file the new one is made from (see copyFile): a new
  // target is no more readable than it.
  bool open(std::string_view path, Link link = Link::kReplace, FolderListings* listings = nullptr,
            std::optional<unsigned> sourceMode = std::nullopt);
  // Opens the writer on sink, which must outlive it: nothing reaches a disk,
  // and commit hands the last bytes to the sink.
  void openSink(TextSink& sink);
  bool isOpen() const { return descriptor_ >= 0 || sink_ != nullptr; }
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
  friend class CommitGroup;
  // The commit in its steps, for a CommitGroup; each notes its failure, and
  // none does anything after one. The buffer written out, the temporary file
  // synced, closed, and renamed over the target (or removed, after a failure).
  // A group's steps count as places a fault may be injected (failWriteAt).
  enum class CommitStep { kCounted, kUncounted };
  void finishWriting();
  void syncTemporary(CommitStep step = CommitStep::kCounted);
  void closeTemporary();
  void renameOverTarget(CommitStep step = CommitStep::kCounted);
  // The same, but a target that is there by now is kept as it is and the
  // temporary file removed (keptTarget_ tells), which is no failure.
  void renameOntoMissingTarget();

  // Ready for another file: what an earlier one left is abandoned.
  void restart(FolderListings* listings);
  void fail(int errorNumber);
  // One logical write: a piece of text as it reaches the file.
  void writeRaw(const char* data, std::size_t size);
  void writeOut(const char* data, std::size_t size);
  // Bytes already counted as logical writes.
  void writeBlock(const char* data, std::size_t size);
  void flush();

  int descriptor_ = -1;
  TextSink* sink_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  std::size_t buffered_ = 0;
  unsigned long long written_ = 0;         // bytes handed to the system
  unsigned long long writtenBackTo_ = 0;   // where the last early write-back ended
  std::string formatted_;                  // the text of the current print
  std::string temporaryPath_;  // host form
  std::string targetPath_;     // host form
  FolderListings* listings_ = nullptr;
  bool failed_ = false;
  int errorNumber_ = 0;
  bool keptTarget_ = false;
};

// Asks the system to start writing `length` bytes from `offset` of an open
// file to its device without waiting for them, so that a later fsync has less
// left to do. Only advice: false where the system has no such request or
// refuses it, and nothing else changes.
bool startWriteBack(int descriptor, unsigned long long offset, unsigned long long length);

}  // namespace platform
