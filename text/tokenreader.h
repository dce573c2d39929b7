// The tokenizer over the toolset's Shift-JIS text files: one token at a time,
// or the rest of a line, read in blocks of 4096 bytes and scanned in place.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/files.h"

// Splits a file into tokens without knowing any grammar.
//
// Bytes 0x00-0x20 are blanks; each of "{}(),;/*" is a token of its own; a
// token opened by ' or " runs (quotes included) to the matching quote, through
// blanks and delimiters; the trail byte of a two-byte character is never taken
// for a delimiter and a two-byte character is never split. A carriage return
// is an ordinary blank byte.
//
// Shortening: a token or line longer than the caller's buffer is stored cut to
// capacity - 1 bytes plus the terminator; when the cut would fall between the
// two bytes of a character, that character is left out as well. The rest of
// the token or line is consumed all the same, so the next call starts where
// the uncut one would have. The return value is always the stored length.
// With a capacity of 0 nothing is stored and nothing is consumed. Callers take
// a result of 0 as the end of the data, so every buffer needs room for at least
// one two-byte character (a capacity of 3 or more).
class TokenReader {
 public:
  static constexpr std::size_t kBlockSize = 4096;

  // `fileName` is a program path, resolved through the run's folder listings
  // when given. A file that cannot be opened, or is empty, gives a reader
  // that is not open.
  // maxSize as for BinaryFile::open.
  explicit TokenReader(std::string_view fileName, platform::FolderListings* listings = nullptr,
                       unsigned long long maxSize = platform::kMaxReadFileSize);
  ~TokenReader() = default;
  TokenReader(const TokenReader&) = delete;
  TokenReader& operator=(const TokenReader&) = delete;

  bool isOpen() const { return file_.isOpen(); }

  // Stores the next token as a terminated string in buffer (capacity bytes
  // INCLUDING the terminator) and returns its length; 0 and an empty string at
  // the end of the data.
  int nextToken(char* buffer, std::size_t capacity);
  // Stores the bytes up to the next line feed, which is consumed and not
  // stored (a carriage return before it stays in the line); returns the stored
  // length. At the end of the data it stores what was left, possibly nothing.
  int readLine(char* buffer, std::size_t capacity);

 private:
  // Makes a byte available: true at once while unconsumed bytes remain, else
  // reads the next block while more may follow.
  bool fill() { return remaining_ > 0 || readBlock(); }
  bool readBlock();
  // Consumes blank bytes while they last.
  void skipBlanks();

  platform::BinaryFile file_;
  std::unique_ptr<unsigned char[]> block_;
  std::size_t position_ = 0;   // next unconsumed byte in block_
  std::size_t remaining_ = 0;  // unconsumed bytes from position_ on
  bool moreBlocks_ = false;    // cleared once a read returns a short block
  unsigned char quote_ = 0;    // quote of the open quoted stretch, 0 when none
};
