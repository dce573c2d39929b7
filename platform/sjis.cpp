// Shift-JIS helpers and the code page 932 conversions on iconv.
#include "platform/sjis.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace platform {

std::size_t findLast(std::string_view text, char ch) {
  std::size_t found = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isLeadByte(text[i]) && i + 1 < text.size()) {
      ++i;
      continue;
    }
    if (text[i] == ch) found = i;
  }
  return found;
}

std::size_t findFirst(std::string_view text, char ch, std::size_t from) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isLeadByte(text[i]) && i + 1 < text.size()) {
      ++i;
      continue;
    }
    if (i >= from && text[i] == ch) return i;
  }
  return std::string_view::npos;
}

std::size_t safePrefixLength(std::string_view text, std::size_t capacity) {
  if (text.size() <= capacity) return text.size();
  std::size_t i = 0;
  while (i < capacity) {
    std::size_t width = (isLeadByte(text[i]) && i + 1 < text.size()) ? 2 : 1;
    if (i + width > capacity) break;
    i += width;
  }
  return i;
}

std::string cutText(std::string_view text, std::size_t capacity) {
  return std::string(text.substr(0, safePrefixLength(text, capacity)));
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && compareIgnoreCase(a, b) == 0;
}

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool endsWithIgnoreCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && equalsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

int compareIgnoreCase(std::string_view a, std::string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  bool trail = false;  // both texts agree so far, so a trail byte sits at the same place in each
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(trail ? a[i] : foldAscii(a[i]));
    unsigned char y = static_cast<unsigned char>(trail ? b[i] : foldAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
    trail = !trail && isLeadByte(a[i]);
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// The folding of compareIgnoreCase, byte for byte.
std::string foldIgnoringCase(std::string_view text) {
  std::string folded(text);
  bool trail = false;
  for (char& ch : folded) {
    const bool lead = !trail && isLeadByte(ch);
    if (!trail) ch = foldAscii(ch);
    trail = lead;
  }
  return folded;
}

namespace {

// Converts with iconv; an input byte that does not convert is copied unchanged
// and the conversion goes on after it (and `exact`, when given, is cleared).
std::string convert(std::string_view input, const char* to, const char* from, bool* exact = nullptr) {
  std::string output;
  if (input.empty()) return output;
  // Both encodings hold the ASCII bytes as they are (code page 932 keeps 0x5C
  // a backslash): most paths and texts need no conversion at all.
  bool ascii = true;
  for (char ch : input) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
  if (ascii) return std::string(input);
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(input);
  output.reserve(input.size() * 3 / 2 + 4);
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
    output.append(buffer, static_cast<std::size_t>(out - buffer));
    if (rc != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a cut character at the end): keep the byte as it is.
    if (exact) *exact = false;
    output.push_back(*in);
    ++in;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return output;
}

}  // namespace

std::string toUtf8(std::string_view sjisText) { return convert(sjisText, "UTF-8", "CP932"); }
std::string toSjis(std::string_view utf8Text) { return convert(utf8Text, "CP932", "UTF-8"); }

bool isUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned long codePoint = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      codePoint = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // The shortest form only, no surrogates, nothing past Unicode's end.
    if ((length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000)) return false;
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

bool isShiftJis(std::string_view text) {
  bool exact = true;
  convert(text, "UTF-8", "CP932", &exact);
  return exact;
}

const char* sjis(const char* utf8Literal) {
  static std::mutex guard;
  static std::map<std::string, std::string, std::less<>> converted;
  std::lock_guard lock(guard);
  auto it = converted.find(std::string_view(utf8Literal));
  if (it == converted.end()) it = converted.emplace(utf8Literal, toSjis(utf8Literal)).first;
  return it->second.c_str();
}

}  // namespace platform
