// Reading a row format once and applying it with the exact number formatter.
#include "motionfile/rowformat.h"

#include <algorithm>
#include <cstring>

#include "platform/numberformat.h"

RowFormat::RowFormat(const char* format) {
  const char* p = format;
  auto addText = [this](const char* from, const char* to) {
    if (from == to) return;
    std::size_t start = literals_.size();
    for (const char* c = from; c != to; ++c) {
      if (*c == '\n') literals_ += '\r';
      literals_ += *c;
    }
    pieces_.push_back({Kind::kText, 0, 0, start, literals_.size() - start});
  };
  while (*p != '\0') {
    const char* percent = std::strchr(p, '%');
    if (percent == nullptr) {
      addText(p, p + std::strlen(p));
      break;
    }
    addText(p, percent);
    p = percent + 1;
    Piece piece{Kind::kText};
    while (*p >= '0' && *p <= '9') piece.width = piece.width * 10 + (*p++ - '0');
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') piece.precision = piece.precision * 10 + (*p++ - '0');
    }
    while (*p == 'l') ++p;
    switch (*p++) {
      case 'f':
        piece.kind = Kind::kFixed;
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
}

void RowFormat::append(BlockText& text, std::initializer_list<RowValue> values) const {
  const RowValue* value = values.begin();
  for (const Piece& piece : pieces_) {
    switch (piece.kind) {
      case Kind::kText:
        text.append({literals_.data() + piece.start, piece.size});
        break;
      case Kind::kFixed:
        text.endAt(platform::formatFixed(text.room(platform::kFixedCapacity), value++->number_, piece.width,
                                         piece.precision));
        break;
      case Kind::kInteger:
        text.endAt(platform::formatInteger(text.room(20 + static_cast<std::size_t>(piece.width)), value++->integer_,
                                           piece.width));
        break;
      case Kind::kString: {
        const char* string = value++->text_;
        std::size_t length = std::strlen(string);
        std::size_t width = static_cast<std::size_t>(piece.width);
        char* out = text.room(std::max(width, length));
        if (width > length) out = std::fill_n(out, width - length, ' ');
        text.endAt(std::copy_n(string, length, out));
        break;
      }
    }
  }
}
