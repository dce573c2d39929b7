// Shift-JIS text helpers: lead-byte tests, searches that never stop on a trail
// byte, ASCII-only case folding, and conversion to and from UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Lead bytes 0x80-0x9F and 0xE0-0xFC begin a two-byte character.
constexpr bool isLeadByte(unsigned char byte) {
  return (byte >= 0x80 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
constexpr bool isLeadByte(char byte) { return isLeadByte(static_cast<unsigned char>(byte)); }

// Position of the last `ch` that is not the trail byte of a two-byte
// character, or npos.
std::size_t findLast(std::string_view text, char ch);
// Position of the first such `ch` at or after `from`, or npos.
std::size_t findFirst(std::string_view text, char ch, std::size_t from = 0);
inline std::size_t lastBackslash(std::string_view text) { return findLast(text, '\\'); }

// Length of the longest prefix of `text` that is at most `capacity` bytes and
// does not end between a lead byte and its trail byte.
std::size_t safePrefixLength(std::string_view text, std::size_t capacity);
// `text` cut to at most `capacity` bytes without splitting a two-byte character.
std::string cutText(std::string_view text, std::size_t capacity);

constexpr char foldAscii(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }
bool equalsIgnoreCase(std::string_view a, std::string_view b);
bool startsWithIgnoreCase(std::string_view text, std::string_view prefix);
bool endsWithIgnoreCase(std::string_view text, std::string_view suffix);
// <0, 0, >0 like strcmp, comparing ASCII letters without regard to case.
int compareIgnoreCase(std::string_view a, std::string_view b);
// The text with every ASCII letter that is not the trail byte of a two-byte
// character in lower case: two texts are equalsIgnoreCase exactly when their
// folded forms are equal, so the folded form can key a hash of names.
std::string foldIgnoringCase(std::string_view text);

// Code page 932 conversions; bytes that do not convert are kept as they are.
std::string toUtf8(std::string_view sjisText);
std::string toSjis(std::string_view utf8Text);
// Whether text is well-formed UTF-8 (no overlong forms, surrogates or code
// points above U+10FFFF).
bool isUtf8(std::string_view text);
// Whether text is code page 932 throughout: every byte converts, none is kept
// as it is.
bool isShiftJis(std::string_view text);

// The Shift-JIS form of a UTF-8 literal of the sources, converted once and kept
// for the whole run, so the program's Japanese texts stay readable in the code.
const char* sjis(const char* utf8Literal);

}  // namespace platform
