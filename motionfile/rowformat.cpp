// Reading a row format once and applying it with the exact number formatter.
#include "motionfile/rowformat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "platform/numberformat.h"

namespace {

// Literals up to this size are copied as one fixed-size block (the literals
// are stored with as many bytes after them), longer ones by their size.
constexpr std::size_t kLiteralCopy = 16;

std::size_t integerRoom(int width) { return 20 + static_cast<std::size_t>(width); }

}  // namespace

RowFormat::RowFormat(const char* format) {
  const char* p = format;
  for (;;) {
    Piece piece;
    piece.start = literals_.size();
    const char* percent = std::strchr(p, '%');
    const char* literalEnd = percent != nullptr ? percent : p + std::strlen(p);
    for (const char* c = p; c != literalEnd; ++c) {
      if (*c == '\n') literals_ += '\r';
      literals_ += *c;
    }
    piece.size = literals_.size() - piece.start;
    if (percent == nullptr) {
      if (piece.size > 0) pieces_.push_back(piece);
      break;
    }
    p = percent + 1;
    while (*p >= '0' && *p <= '9') piece.width = piece.width * 10 + (*p++ - '0');
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') piece.precision = piece.precision * 10 + (*p++ - '0');
    }
    while (*p == 'l') ++p;
    switch (*p++) {
      case 'f':
        piece.kind = Kind::kFixed;
        if (piece.precision <= platform::kShortMaxPrecision && piece.width <= platform::kShortMaxWidth) {
          piece.kind = static_cast<Kind>(static_cast<int>(Kind::kShortFixed0) + piece.precision);
        }
        break;
      case 'd':
        piece.kind = Kind::kInteger;
        break;
      default:
        piece.kind = Kind::kString;
        break;
    }
    pieces_.push_back(piece);
  }
  literals_.append(kLiteralCopy, '\0');
  for (auto piece = pieces_.rbegin(); piece != pieces_.rend(); ++piece) {
    piece->after = room_;
    room_ += std::max(piece->size, kLiteralCopy);
    switch (piece->kind) {
      case Kind::kShortFixed0:
      case Kind::kShortFixed1:
      case Kind::kShortFixed2:
      case Kind::kShortFixed3:
      case Kind::kShortFixed4:
      case Kind::kFixed:
        room_ += platform::kShortFixedRoom;
        break;
      case Kind::kInteger:
        room_ += integerRoom(piece->width);
        break;
      case Kind::kNone:
      case Kind::kString:
        break;
    }
  }
}

void RowFormat::append(BlockText& text, std::initializer_list<RowValue> values) const {
  const RowValue* value = values.begin();
  // The row is written through `out` within the room asked for; a piece that
  // may need more first ends the text there and asks again.
  char* out = text.room(room_);
  for (const Piece& piece : pieces_) {
    const char* literal = literals_.data() + piece.start;
    if (piece.size <= kLiteralCopy) {
      std::memcpy(out, literal, kLiteralCopy);
    } else {
      std::memcpy(out, literal, piece.size);
    }
    out += piece.size;

    // A short form when the value's magnitude allows it, else the full one.
    auto fixed = [&]<int P>(std::integral_constant<int, P>) {
      const double number = value++->number_;
      if (std::fabs(number) < platform::shortfixed::kLimits[P]) {
        out = platform::shortfixed::format<P>(out, number, piece.width);
        return;
      }
      text.endAt(out);
      out = platform::formatFixed(text.room(platform::kFixedCapacity + piece.after), number, piece.width, P);
    };
    switch (piece.kind) {
      case Kind::kNone:
        break;
      case Kind::kShortFixed0:
        fixed(std::integral_constant<int, 0>{});
        break;
      case Kind::kShortFixed1:
        fixed(std::integral_constant<int, 1>{});
        break;
      case Kind::kShortFixed2:
        fixed(std::integral_constant<int, 2>{});
        break;
      case Kind::kShortFixed3:
        fixed(std::integral_constant<int, 3>{});
        break;
      case Kind::kShortFixed4:
        fixed(std::integral_constant<int, 4>{});
        break;
      case Kind::kFixed: {
        const double number = value++->number_;
        text.endAt(out);
        out = platform::formatFixed(text.room(platform::kFixedCapacity + piece.after), number, piece.width,
                                    piece.precision);
        break;
      }
      case Kind::kInteger:
        out = platform::formatInteger(out, value++->integer_, piece.width);
        break;
      case Kind::kString: {
        const char* string = value++->text_;
        const std::size_t length = std::strlen(string);
        const std::size_t width = static_cast<std::size_t>(piece.width);
        text.endAt(out);
        out = text.room(std::max(width, length) + piece.after);
        if (width > length) out = std::fill_n(out, width - length, ' ');
        out = std::copy_n(string, length, out);
        break;
      }
    }
  }
  text.endAt(out);
}

namespace rowformat {

char* appendFixed(BlockText& text, char* out, double number, int width, int precision, std::size_t after) {
  text.endAt(out);
  return platform::formatFixed(text.room(platform::kFixedCapacity + after), number, width, precision);
}

char* appendString(BlockText& text, char* out, const char* string, int width, std::size_t after) {
  const std::size_t length = std::strlen(string);
  const std::size_t room = static_cast<std::size_t>(width);
  text.endAt(out);
  out = text.room(std::max(room, length) + after);
  if (room > length) out = std::fill_n(out, room - length, ' ');
  return std::copy_n(string, length, out);
}

}  // namespace rowformat
