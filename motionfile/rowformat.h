// The formats of the file's rows, read at compile time and applied to row
// after row: the text printf makes of them, without reading a format per row.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "motionfile/frameblocks.h"
#include "platform/numberformat.h"

// The text of a row format as a template argument: StaticRowFormat<"%5.0lf">.
template <std::size_t N>
struct FormatText {
  consteval FormatText(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
  }
  char chars[N] = {};
};

namespace rowformat {

enum class Conversion { kFixed, kInteger, kString, kUnknown };

// A conversion and the literal before it (the literal's line feeds already
// carriage return and line feed).
struct Field {
  std::size_t start = 0;  // of the literal, in Layout::literals
  std::size_t size = 0;
  Conversion kind = Conversion::kFixed;
  int width = 0;
  int precision = 0;
  std::size_t after = 0;  // the room of what follows the conversion
};

// A format read at compile time: its fields and the literal that ends it.
template <std::size_t N>
struct Layout {
  char literals[2 * N + 1] = {};
  Field fields[N] = {};
  std::size_t fieldCount = 0;
  std::size_t tailStart = 0;
  std::size_t tailSize = 0;
  std::size_t room = 0;  // asked for at once for a row
};

template <std::size_t N>
consteval Layout<N> readLayout(const char (&format)[N]) {
  Layout<N> layout;
  std::size_t used = 0;
  std::size_t i = 0;
  auto literal = [&](std::size_t& start, std::size_t& size) {
    start = used;
    while (i < N - 1 && format[i] != '%') {
      if (format[i] == '\n') layout.literals[used++] = '\r';
      layout.literals[used++] = format[i++];
    }
    size = used - start;
  };
  for (;;) {
    Field field;
    literal(field.start, field.size);
    if (i >= N - 1) {
      layout.tailStart = field.start;
      layout.tailSize = field.size;
      break;
    }
    ++i;
    while (format[i] >= '0' && format[i] <= '9') field.width = field.width * 10 + (format[i++] - '0');
    if (format[i] == '.') {
      ++i;
      while (format[i] >= '0' && format[i] <= '9') field.precision = field.precision * 10 + (format[i++] - '0');
    }
    while (format[i] == 'l') ++i;
    const char letter = format[i++];
    field.kind = letter == 'f'   ? Conversion::kFixed
                 : letter == 'd' ? Conversion::kInteger
                 : letter == 's' ? Conversion::kString
                                 : Conversion::kUnknown;
    layout.fields[layout.fieldCount++] = field;
  }
  std::size_t room = layout.tailSize;
  for (std::size_t k = layout.fieldCount; k-- > 0;) {
    Field& field = layout.fields[k];
    field.after = room;
    if (field.kind == Conversion::kFixed) room += platform::kShortFixedRoom;
    if (field.kind == Conversion::kInteger) room += 20 + static_cast<std::size_t>(field.width);
    room += field.size;
  }
  layout.room = room;
  return layout;
}

// The conversions off the inline path: a fixed number through the exact
// formatter, a string padded to its width.
char* appendFixed(BlockText& text, char* out, double number, int width, int precision, std::size_t after);
char* appendString(BlockText& text, char* out, const char* string, int width, std::size_t after);

}  // namespace rowformat

// A row format read at compile time: append is straight-line code, the
// literals constant stores and the widths and precisions constants. It takes
// %W.Plf, %Wd and %Ws and literal text, whose line feeds become carriage
// return and line feed as the file carries them, and gives what
// TextWriter::print writes for the same format and values, byte for byte.
template <FormatText F>
class StaticRowFormat {
 public:
  template <typename... Values>
  [[gnu::always_inline]] inline void append(BlockText& text, Values... values) const {
    static_assert(sizeof...(Values) == kLayout.fieldCount, "one value for each conversion");
    char* out = text.room(kLayout.room);
    appendFields(text, out, std::make_index_sequence<sizeof...(Values)>{}, values...);
  }

 private:
  static constexpr rowformat::Layout<sizeof F.chars> kLayout = rowformat::readLayout(F.chars);

  template <std::size_t Start, std::size_t Size>
  [[gnu::always_inline]] static inline char* copyLiteral(char* out) {
    if constexpr (Size > 0) std::memcpy(out, kLayout.literals + Start, Size);
    return out + Size;
  }

  template <std::size_t K, typename Value>
  [[gnu::always_inline]] static inline char* appendField(BlockText& text, char* out, Value value) {
    constexpr rowformat::Field kField = kLayout.fields[K];
    static_assert(kField.kind != rowformat::Conversion::kUnknown, "conversions are %W.Plf, %Wd and %Ws");
    static_assert(kField.width <= platform::kMaxFormatWidth && kField.precision <= platform::kMaxFixedPrecision,
                  "widths and precisions within the formatter's");
    out = copyLiteral<kField.start, kField.size>(out);
    if constexpr (kField.kind == rowformat::Conversion::kFixed) {
      static_assert(std::is_same_v<Value, double>, "%f takes a double");
      if constexpr (kField.precision <= platform::kShortMaxPrecision && kField.width <= platform::kShortMaxWidth) {
        if (std::fabs(value) < platform::shortfixed::kLimits[kField.precision]) [[likely]] {
          return platform::shortfixed::format<kField.precision>(out, value, kField.width);
        }
      }
      return rowformat::appendFixed(text, out, value, kField.width, kField.precision, kField.after);
    } else if constexpr (kField.kind == rowformat::Conversion::kInteger) {
      static_assert(std::is_same_v<Value, int>, "%d takes an int");
      return platform::formatInteger(out, value, kField.width);
    } else {
      static_assert(std::is_same_v<Value, const char*>, "%s takes a string");
      return rowformat::appendString(text, out, value, kField.width, kField.after);
    }
  }

  template <std::size_t... K, typename... Values>
  [[gnu::always_inline]] static inline void appendFields(BlockText& text, char* out, std::index_sequence<K...>,
                                                         Values... values) {
    ((out = appendField<K>(text, out, values)), ...);
    out = copyLiteral<kLayout.tailStart, kLayout.tailSize>(out);
    text.endAt(out);
  }
};
