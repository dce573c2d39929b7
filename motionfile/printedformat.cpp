// Reading printed text back against its format.
#include "motionfile/printedformat.h"

#include <limits>
#include <string>

namespace printedformat {

namespace {

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The blanks that pad a field of width to a core of coreSize bytes.
bool paddedTo(std::size_t blanks, std::size_t coreSize, int width) {
  const std::size_t wanted = static_cast<std::size_t>(width);
  return coreSize >= wanted ? blanks == 0 : blanks + coreSize == wanted;
}

std::size_t leadingBlanks(std::string_view text) {
  std::size_t blanks = 0;
  while (blanks < text.size() && text[blanks] == ' ') ++blanks;
  return blanks;
}

// Digits as printf prints an integer part: "0", or no leading zero.
std::size_t integerDigits(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && isDigit(text[end])) ++end;
  if (end - at > 1 && text[at] == '0') return 0;
  return end - at;
}

// The length of the printed fixed number at the start of text, 0 if none.
std::size_t fixedLength(std::string_view text, int width, int precision) {
  const std::size_t blanks = leadingBlanks(text);
  std::size_t at = blanks;
  if (at < text.size() && text[at] == '-') ++at;
  const std::size_t digits = integerDigits(text, at);
  if (digits == 0) return 0;
  at += digits;
  if (precision > 0) {
    if (at >= text.size() || text[at] != '.') return 0;
    ++at;
    for (int i = 0; i < precision; ++i, ++at) {
      if (at >= text.size() || !isDigit(text[at])) return 0;
    }
  }
  return paddedTo(blanks, at - blanks, width) ? at : 0;
}

// The same for an integer, its value in value (0 when out of range).
std::size_t integerLength(std::string_view text, int width, long long& value) {
  const std::size_t blanks = leadingBlanks(text);
  std::size_t at = blanks;
  const bool negative = at < text.size() && text[at] == '-';
  if (negative) ++at;
  const std::size_t digits = integerDigits(text, at);
  if (digits == 0 || digits > 19) return 0;
  unsigned long long magnitude = 0;
  for (std::size_t i = at; i < at + digits; ++i) magnitude = magnitude * 10 + static_cast<unsigned>(text[i] - '0');
  const unsigned long long limit = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
  if (magnitude > limit + (negative ? 1 : 0)) return 0;
  at += digits;
  if (!paddedTo(blanks, at - blanks, width)) return 0;
  value = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
  return at;
}

// A conversion of the format at format[i] (just past the '%').
struct Conversion {
  char letter = 0;
  int width = 0;
  int precision = -1;
};

Conversion readConversion(std::string_view format, std::size_t& i) {
  Conversion conversion;
  while (i < format.size() && isDigit(format[i])) conversion.width = conversion.width * 10 + (format[i++] - '0');
  if (i < format.size() && format[i] == '.') {
    ++i;
    conversion.precision = 0;
    while (i < format.size() && isDigit(format[i])) conversion.precision = conversion.precision * 10 + (format[i++] - '0');
  }
  while (i < format.size() && format[i] == 'l') ++i;
  if (i < format.size()) conversion.letter = format[i++];
  return conversion;
}

// The literal of format from i to its next conversion, as the file carries it.
std::string_view nextLiteral(std::string_view format, std::size_t i, std::string& buffer) {
  buffer.clear();
  for (; i < format.size() && format[i] != '%'; ++i) {
    if (format[i] == '\n') buffer += '\r';
    buffer += format[i];
  }
  return buffer;
}

}  // namespace

bool isPrintedFixed(std::string_view text, int width, int precision) {
  return !text.empty() && fixedLength(text, width, precision) == text.size();
}

bool isPrintedInteger(std::string_view text, int width, long long& value) {
  return !text.empty() && integerLength(text, width, value) == text.size();
}

std::optional<std::size_t> matchPrefix(std::string_view format, std::string_view text, std::vector<Field>& fields) {
  fields.clear();
  std::string literal;
  std::size_t at = 0;
  std::size_t i = 0;
  while (i < format.size()) {
    if (format[i] != '%') {
      const std::string_view expected = nextLiteral(format, i, literal);
      while (i < format.size() && format[i] != '%') ++i;
      if (text.substr(at, expected.size()) != expected) return std::nullopt;
      at += expected.size();
      continue;
    }
    ++i;
    const Conversion conversion = readConversion(format, i);
    const std::string_view rest = text.substr(at);
    Field field;
    field.conversion = conversion.letter;
    std::size_t length = 0;
    if (conversion.letter == 'f') {
      length = fixedLength(rest, conversion.width, conversion.precision < 0 ? 6 : conversion.precision);
    } else if (conversion.letter == 'd') {
      length = integerLength(rest, conversion.width, field.integer);
    } else if (conversion.letter == 's') {
      // A name never holds a line break: it ends on its line, at the last
      // place the literal after it stands.
      const std::string_view following = nextLiteral(format, i, literal);
      const std::string_view line = rest.substr(0, rest.find_first_of("\r\n"));
      std::size_t end = line.size();
      if (!following.empty()) {
        const std::string_view sameLine = following.substr(0, following.find_first_of("\r\n"));
        end = sameLine.empty() ? line.size() : line.rfind(sameLine);
        if (end == std::string_view::npos) return std::nullopt;
      }
      const std::size_t blanks = leadingBlanks(line.substr(0, end));
      if (!paddedTo(blanks, end - blanks, conversion.width)) return std::nullopt;
      length = end;
    } else {
      return std::nullopt;
    }
    if (length == 0 && conversion.letter != 's') return std::nullopt;
    field.text = rest.substr(0, length);
    while (!field.text.empty() && field.text.front() == ' ') field.text.remove_prefix(1);
    fields.push_back(field);
    at += length;
  }
  return at;
}

}  // namespace printedformat
