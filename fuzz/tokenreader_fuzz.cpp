// The token reader against a plain byte-by-byte model of its rules, with token
// and line reads mixed and buffers of several capacities.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support.h"
#include "platform/sjis.h"
#include "text/tokenreader.h"

namespace {

bool isBlank(unsigned char b) { return b <= 0x20; }
bool isDelimiter(unsigned char b) { return std::strchr("{}(),;/*", b) != nullptr && b != 0; }
bool isQuote(unsigned char b) { return b == '\'' || b == '"'; }
bool isLead(unsigned char b) { return platform::isLeadByte(static_cast<char>(b)); }

// What one call gives with a buffer large enough: the bytes, and for each
// whether it begins a two-byte character (for the shortening rule).
struct Piece {
  std::string bytes;
  std::vector<bool> leads;
};

// The reader's rules read straight from their description, one byte at a time.
class Model {
 public:
  explicit Model(std::string data) : data_(std::move(data)) {}

  Piece token() {
    Piece piece;
    while (at_ < data_.size() && isBlank(byte(at_))) ++at_;
    if (at_ >= data_.size()) return piece;
    unsigned char first = byte(at_++);
    bool afterLead = isLead(first);
    add(piece, first, afterLead);
    if (at_ >= data_.size() || isDelimiter(first)) return piece;
    if (isQuote(first)) quote_ = first;
    while (at_ < data_.size()) {
      unsigned char b = byte(at_);
      if (quote_ == 0 && isBlank(b)) break;
      if (quote_ != 0 && b == quote_) {
        quote_ = 0;
      } else if (isQuote(b)) {
        quote_ = b;
      }
      if (quote_ == 0 && !afterLead && isDelimiter(b)) break;
      afterLead = afterLead ? false : isLead(b);
      ++at_;
      add(piece, b, afterLead);
    }
    return piece;
  }

  bool atEnd() const { return at_ >= data_.size(); }

  Piece line() {
    Piece piece;
    bool afterLead = false;
    while (at_ < data_.size()) {
      unsigned char b = byte(at_++);
      if (b == '\n') break;
      afterLead = afterLead ? false : isLead(b);
      add(piece, b, afterLead);
    }
    return piece;
  }

 private:
  unsigned char byte(std::size_t i) const { return static_cast<unsigned char>(data_[i]); }
  static void add(Piece& piece, unsigned char b, bool lead) {
    piece.bytes.push_back(static_cast<char>(b));
    piece.leads.push_back(lead);
  }

  std::string data_;
  std::size_t at_ = 0;
  unsigned char quote_ = 0;
};

// The piece as a buffer of capacity bytes holds it: cut to capacity - 1 bytes,
// without the first byte of a character whose second byte was cut off.
std::string shortened(const Piece& piece, std::size_t capacity) {
  std::size_t limit = capacity - 1;
  if (piece.bytes.size() <= limit) return piece.bytes;
  std::size_t size = limit;
  if (size > 0 && piece.leads[size - 1]) --size;
  return piece.bytes.substr(0, size);
}

// Capacities of the readers' buffers; 0 stands for one that nothing overflows.
constexpr std::size_t kCapacities[] = {3, 4, 8, 64, 128, 120, 256, 0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string file = fuzz::writeFile("input.txt", bytes);
  TokenReader reader(file);
  fuzz::check(reader.isOpen() == (size > 0), "a file opens exactly when it has bytes");
  if (!reader.isOpen()) return 0;

  Model model(bytes);
  // The order of calls and the capacities follow from the input, so that each
  // input always runs the same way.
  std::uint32_t state = static_cast<std::uint32_t>(size) * 2654435761u;
  for (std::size_t i = 0; i < size && i < 16; ++i) state = state * 31 + data[i];
  std::vector<char> buffer(size + 2);
  int ends = 0;
  while (ends < 3) {
    state = state * 1103515245u + 12345u;
    bool line = (state >> 16) % 8 == 0;
    std::size_t capacity = kCapacities[(state >> 20) % std::size(kCapacities)];
    if (capacity == 0 || capacity > size + 1) capacity = size + 1;
    std::memset(buffer.data(), 0x55, capacity + 1);
    int length = line ? reader.readLine(buffer.data(), capacity) : reader.nextToken(buffer.data(), capacity);
    Piece expected = line ? model.line() : model.token();
    std::string want = shortened(expected, capacity);
    fuzz::check(length >= 0 && static_cast<std::size_t>(length) < capacity, "stored length within the buffer");
    fuzz::check(buffer[length] == '\0', "terminator after the stored bytes");
    fuzz::check(buffer[capacity] == 0x55, "nothing written beyond the capacity");
    fuzz::check(std::string(buffer.data(), length) == want, "token or line as the rules give it");
    if (model.atEnd()) ++ends;
  }
  return 0;
}
