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
  enum class Kind { kText, kFixed, kInteger, kString };
  struct Piece {
    Kind kind;
    int width = 0;
    int precision = 0;
    std::size_t start = 0;  // of a literal in literals_
    std::size_t size = 0;
  };

  std::string literals_;
  std::vector<Piece> pieces_;
};
