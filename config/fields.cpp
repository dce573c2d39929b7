// Field splitting and number conversion for settings values.
#include "config/fields.h"

#include <charconv>
#include <limits>

#include "platform/sjis.h"

namespace {

bool isSpaceOrTab(char ch) { return ch == ' ' || ch == '\t'; }
bool isWhiteSpace(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }
bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

std::string_view trimSpaces(std::string_view text) {
  while (!text.empty() && isSpaceOrTab(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpaceOrTab(text.back())) text.remove_suffix(1);
  return text;
}

// `text` from its first character that is not white space.
std::string_view skipWhiteSpace(std::string_view text) {
  while (!text.empty() && isWhiteSpace(text.front())) text.remove_prefix(1);
  return text;
}

}  // namespace

std::vector<std::string> SplitFields(std::string_view text, int maxFields) {
  std::vector<std::string> fields;
  std::size_t begin = 0;
  while (static_cast<int>(fields.size()) < maxFields) {
    std::size_t comma = platform::findFirst(text, ',', begin);
    std::size_t end = comma == std::string_view::npos ? text.size() : comma;
    fields.emplace_back(trimSpaces(text.substr(begin, end - begin)));
    if (comma == std::string_view::npos) break;
    begin = comma + 1;
  }
  return fields;
}

double ParseReal(std::string_view text) {
  text = skipWhiteSpace(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Only digits or a decimal point may begin the number: no second sign, no
  // "inf" or "nan" words.
  if (text.empty() || !(isDigit(text.front()) || text.front() == '.')) return 0.0;
  double value = 0.0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (result.ec != std::errc()) return 0.0;
  return negative ? -value : value;
}

std::int32_t ParseInteger(std::string_view text) {
  text = skipWhiteSpace(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;
  std::int64_t magnitude = 0;
  for (char ch : text) {
    if (!isDigit(ch)) break;
    magnitude = magnitude * 10 + (ch - '0');
    if (magnitude > kLimit) magnitude = kLimit;
  }
  std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) value = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}
