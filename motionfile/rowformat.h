// A format of the file's rows, read once and then applied to row after row:
// the text printf makes of it, without reading the format again for each row.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "motionfile/frameblocks.h"

// One value of a row: a double for %W.Plf, an int for %Wd, a string for %Ws.
class RowValue {
 public:
  RowValue(double number) : number_(number) {}
  RowValue(int integer) : integer_(integer) {}
  RowValue(const char* text) : text_(text) {}

 private:
  friend class RowFormat;
  double number_ = 0.0;
  long long integer_ = 0;
  const char* text_ = nullptr;
};

// Takes the conversions %W.Plf, %Wd and %Ws (the widths and precisions of
// platform::formatFixed) and literal text, whose line feeds become carriage
// return and line feed as the file carries them. append gives what
// TextWriter::print writes for the same format and values, byte for byte.
class RowFormat {
 public:
  explicit RowFormat(const char* format);

  // The values in the order of the format's conversions, one for each.
  void append(BlockText& text, std::initializer_list<RowValue> values) const;

 private:
  // The conversion that follows a piece's literal. Short fixed forms of each
  // precision have their own kind, so that one switch reaches their code.
  enum class Kind {
    kNone,  // the literal ends the format
    kShortFixed0,
    kShortFixed1,
    kShortFixed2,
    kShortFixed3,
    kShortFixed4,
    kFixed,
    kInteger,
    kString
  };
  struct Piece {
    std::size_t start = 0;  // of the literal before the conversion, in literals_
    std::size_t size = 0;
    Kind kind = Kind::kNone;
    int width = 0;
    int precision = 0;
    std::size_t after = 0;  // the room of the pieces after this one
  };

  std::string literals_;
  std::vector<Piece> pieces_;
  // Room asked for at once for a row: each literal (at least the block it is
  // copied in), each number's short form or integer; strings and numbers off
  // the short path ask for theirs when they come.
  std::size_t room_ = 0;
};
