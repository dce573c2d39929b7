// Field splitting and number conversion for settings values.
#include "config/fields.h"

#include "config/numbers.h"
#include "platform/sjis.h"

namespace {

bool isSpaceOrTab(char ch) { return ch == ' ' || ch == '\t'; }
// The range from tab to carriage return also takes in line feed, vertical tab and form feed, which
// trimSpaces leaves in place.
bool isWhiteSpace(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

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
  // A `maxFields` of zero or less gives an empty list.
  while (static_cast<int>(fields.size()) < maxFields) {
    std::size_t comma = platform::findFirst(text, ',', begin);
    std::size_t end = comma == std::string_view::npos ? text.size() : comma;
    // Each trimmed view is copied into its own string, so the fields may outlive `text`.
    fields.emplace_back(trimSpaces(text.substr(begin, end - begin)));
    if (comma == std::string_view::npos) break;
    // After a closing comma `begin` equals text.size(), which substr still accepts: "a, b," gives
    // "a", "b" and an empty third field if `maxFields` allows it.
    begin = comma + 1;
  }
  return fields;
}

double ParseReal(std::string_view text) { return fromCharsReal(skipWhiteSpace(text)); }

std::int32_t ParseInteger(std::string_view text) { return leadingInteger(skipWhiteSpace(text)); }
