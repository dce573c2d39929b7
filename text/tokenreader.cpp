// The token reader: blocks of the file scanned in place, tokens and lines
// copied into the caller's buffer with its capacity enforced.
#include "text/tokenreader.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/sjis.h"

namespace {

enum ByteClass : std::uint8_t {
  kBlank = 1,
  kDelimiter = 2,
  kQuote = 4,
  kLead = 8,
};

constexpr std::array<std::uint8_t, 256> makeClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (int byte = 0; byte <= 0x20; ++byte) classes[byte] |= kBlank;
  for (unsigned char ch : std::string_view("{}(),;/*")) classes[ch] |= kDelimiter;
  classes['\''] |= kQuote;
  classes['"'] |= kQuote;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    if (platform::isLeadByte(static_cast<unsigned char>(byte))) classes[byte] |= kLead;
  }
  return classes;
}

constexpr std::array<std::uint8_t, 256> kClasses = makeClasses();

constexpr bool isBlank(unsigned char byte) { return kClasses[byte] & kBlank; }
constexpr bool isDelimiter(unsigned char byte) { return kClasses[byte] & kDelimiter; }
constexpr bool isQuote(unsigned char byte) { return kClasses[byte] & kQuote; }
constexpr bool isLead(unsigned char byte) { return kClasses[byte] & kLead; }

// The caller's buffer: bytes beyond capacity - 1 are dropped, and a cut never
// leaves the first byte of a two-byte character without its second.
class Output {
 public:
  Output(char* buffer, std::size_t capacity)
      : buffer_(buffer), limit_(capacity > 0 ? capacity - 1 : 0), hasRoom_(capacity > 0) {}

  // `leadPosition`: the byte begins a two-byte character.
  void put(unsigned char byte, bool leadPosition) {
    if (length_ < limit_) {
      buffer_[length_++] = static_cast<char>(byte);
      lastIsLead_ = leadPosition;
    } else {
      cut_ = true;
    }
  }

  // A run of single-byte characters.
  void append(const unsigned char* bytes, std::size_t size) {
    std::size_t room = limit_ - length_;
    if (size > room) {
      cut_ = true;
      size = room;
    }
    if (size == 0) return;
    // Most runs are a few bytes (numbers, keywords): a plain loop beats the call.
    if (size <= 16) {
      for (std::size_t i = 0; i < size; ++i) buffer_[length_ + i] = static_cast<char>(bytes[i]);
    } else {
      std::memcpy(buffer_ + length_, bytes, size);
    }
    length_ += size;
    lastIsLead_ = false;
  }

  int finish() {
    if (cut_ && lastIsLead_) --length_;
    if (hasRoom_) buffer_[length_] = '\0';
    return static_cast<int>(length_);
  }

 private:
  char* buffer_;
  std::size_t limit_;
  bool hasRoom_;
  std::size_t length_ = 0;
  bool lastIsLead_ = false;
  bool cut_ = false;
};

}  // namespace

TokenReader::TokenReader(std::string_view fileName, platform::FolderListings* listings, unsigned long long maxSize)
    : block_(new unsigned char[kBlockSize]) {
  if (!file_.open(fileName, listings, maxSize)) return;
  moreBlocks_ = true;
  if (!fill()) file_.close();
}

bool TokenReader::readBlock() {
  if (!moreBlocks_) return false;
  std::size_t count = file_.read(block_.get(), kBlockSize);
  if (count < kBlockSize) moreBlocks_ = false;
  position_ = 0;
  remaining_ = count;
  return count > 0;
}

void TokenReader::skipBlanks() {
  while (fill()) {
    const unsigned char* start = block_.get() + position_;
    const unsigned char* end = start + remaining_;
    const unsigned char* p = start;
    while (p < end && isBlank(*p)) ++p;
    position_ = static_cast<std::size_t>(p - block_.get());
    remaining_ = static_cast<std::size_t>(end - p);
    if (p < end) return;
  }
}

int TokenReader::nextToken(char* buffer, std::size_t capacity) {
  if (capacity == 0) return 0;
  // Most tokens are a delimiter, or a run of bytes of no class that a blank
  // or a delimiter ends within the block, and fit the buffer: those are taken
  // here as the general way below would take them. Anything else (a quote, a
  // two-byte character, a token running to the block's end or cut) goes the
  // general way from its first byte. The position is stored once, from the
  // pointers: updating the two counters in place is slower than the scan.
  if (quote_ == 0 && capacity >= 2 && remaining_ > 0) {
    const unsigned char* block = block_.get();
    const unsigned char* end = block + position_ + remaining_;
    const unsigned char* start = block + position_;
    while (start < end && isBlank(*start)) ++start;
    if (start < end) {
      const std::uint8_t firstClass = kClasses[*start];
      const unsigned char* after = nullptr;
      if (firstClass == kDelimiter) {
        after = start + 1;
      } else if (firstClass == 0) {
        const unsigned char* p = start + 1;
        while (p < end && kClasses[*p] == 0) ++p;
        if (p < end && (kClasses[*p] & (kBlank | kDelimiter)) != 0 &&
            static_cast<std::size_t>(p - start) < capacity) {
          after = p;
        }
      }
      if (after != nullptr) {
        const std::size_t size = static_cast<std::size_t>(after - start);
        for (std::size_t i = 0; i < size; ++i) buffer[i] = static_cast<char>(start[i]);
        buffer[size] = '\0';
        position_ = static_cast<std::size_t>(after - block);
        remaining_ = static_cast<std::size_t>(end - after);
        return static_cast<int>(size);
      }
    }
  }
  skipBlanks();
  if (!fill()) {
    buffer[0] = '\0';
    return 0;
  }
  Output token(buffer, capacity);

  unsigned char first = block_[position_++];
  --remaining_;
  bool afterLead = isLead(first);
  token.put(first, afterLead);
  if (!fill()) return token.finish();
  if (isDelimiter(first)) return token.finish();
  if (isQuote(first)) quote_ = first;

  // A byte is looked at only while it is available: fill() has just returned true.
  for (;;) {
    if (quote_ == 0 && !afterLead) {
      // Bytes of no class (letters, digits, single-byte kana, ":" ...) can
      // only continue the token: take the whole run of them at once.
      const unsigned char* start = block_.get() + position_;
      const unsigned char* end = start + remaining_;
      const unsigned char* p = start;
      while (p < end && kClasses[*p] == 0) ++p;
      if (p != start) {
        token.append(start, p - start);
        position_ += p - start;
        remaining_ -= p - start;
        if (!fill()) break;
        continue;
      }
    }
    unsigned char byte = block_[position_];
    if (quote_ == 0 && isBlank(byte)) break;
    if (quote_ != 0 && byte == quote_) {
      quote_ = 0;
    } else if (isQuote(byte)) {
      quote_ = byte;
    }
    // The trail byte of a two-byte character may equal a delimiter ("{", "}").
    if (quote_ == 0 && !afterLead && isDelimiter(byte)) break;
    afterLead = afterLead ? false : isLead(byte);
    ++position_;
    --remaining_;
    token.put(byte, afterLead);
    if (!fill()) break;
  }
  return token.finish();
}

int TokenReader::readLine(char* buffer, std::size_t capacity) {
  if (capacity == 0) return 0;
  Output line(buffer, capacity);
  bool afterLead = false;
  while (fill()) {
    unsigned char byte = block_[position_++];
    --remaining_;
    if (byte == '\n') break;
    afterLead = afterLead ? false : isLead(byte);
    line.put(byte, afterLead);
  }
  return line.finish();
}
