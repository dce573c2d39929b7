// A fixed token buffer over TokenReader for the mecha readers; their numbers
// follow the rules of config/numbers.h.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "config/numbers.h"
#include "platform/sjis.h"
#include "text/tokenreader.h"

// The current token of a reader, held in a buffer of Capacity bytes (the
// terminator included); longer tokens are cut by the reader.
template <std::size_t Capacity>
struct Token {
  char text[Capacity] = {};
  int length = 0;

  // Reads the next token; false at the end of the input (the token is empty).
  bool read(TokenReader& reader) {
    length = reader.nextToken(text, Capacity);
    return length > 0;
  }
  // Takes up a token that someone else stored in text.
  void refresh() {
    text[Capacity - 1] = '\0';
    length = static_cast<int>(std::strlen(text));
  }
  std::string_view view() const { return {text, static_cast<std::size_t>(length)}; }
  bool empty() const { return length == 0; }
  // Compares without regard to ASCII case; most tokens differ from the word in
  // length, which settles it here.
  bool is(std::string_view word) const {
    return static_cast<std::size_t>(length) == word.size() && platform::equalsIgnoreCase(view(), word);
  }
  bool startsWith(char ch) const { return length > 0 && text[0] == ch; }
  bool startsWithDigit() const { return length > 0 && isDigit(text[0]); }
};
