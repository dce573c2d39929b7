// Filters and default extensions of the graphical open-file dialog.
#include "platform/filefilter.h"

#include <algorithm>

#include "platform/sjis.h"

namespace platform {

namespace {

// Turns the program's filter string into what FLTK's file chooser needs, and completes a chosen
// name. parseFileFilter cuts the Shift-JIS text into pairs, and the three chooser functions each
// run it again on the same filter, so entry i of their results stands for the same pair.
// Descriptions are trimmed and patterns split while still Shift-JIS; both become UTF-8 before
// characters are quoted or replaced. Nothing is kept between calls.
const char* const kFullWidthOpen = "\xEF\xBC\x88";   // U+FF08
const char* const kFullWidthClose = "\xEF\xBC\x89";  // U+FF09

bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }

// Comparing single bytes cannot cut a two-byte character, since Shift-JIS trail bytes start at
// 0x40, above blank and tab.
std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Splits at `separator` bytes that are not trail bytes of two-byte characters.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = findFirst(text, separator, start);
    if (at == std::string_view::npos) {
      // The rest is added even when empty, so an empty text gives one empty part and "a;" gives
      // "a" and "".
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

bool isAsciiLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

bool matchesEveryName(std::string_view pattern) { return pattern == "*" || pattern == "*.*"; }

// Quotes what the chooser's menu would read as a submenu, an escape or a
// divider; in a description also the '&' it would take for a keyboard letter
// (the pattern is read back from the menu's text, so its '&' stays).
std::string menuQuoted(std::string_view text, bool isDescription) {
  std::string quoted;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    // An underscore counts only as the first character. A backslash that caseInsensitivePattern
    // put in is doubled here, so one is left once the menu has taken its own escape away.
    if (ch == '\\' || ch == '/' || (ch == '_' && i == 0)) quoted += '\\';
    if (ch == '&' && isDescription) quoted += '&';
    quoted += ch;
  }
  return quoted;
}

// The description shown for a pair (UTF-8).
std::string chooserLabel(const FileFilter& pair) {
  std::string_view description = trimBlanks(pair.description);
  if (!description.empty() && description.back() == ')') {
    std::size_t open = findLast(description, '(');
    if (open != std::string_view::npos) {
      std::string listed;
      // Joined without blanks, so "(*.a; *.b)" does not equal the list "*.a;*.b" and stays in the
      // label, with full-width parentheses.
      for (const std::string& pattern : pair.patterns) listed += (listed.empty() ? "" : ";") + pattern;
      // The 2 leaves out both parentheses: "Text (*.txt)" has 12 bytes with '(' at 5, which gives
      // 12 - 5 - 2 = 5 bytes, "*.txt".
      std::string_view inside = description.substr(open + 1, description.size() - open - 2);
      if (equalsIgnoreCase(trimBlanks(inside), listed)) description = trimBlanks(description.substr(0, open));
    }
  }
  std::string label;
  for (char ch : toUtf8(description)) {
    if (ch == '(') {
      label += kFullWidthOpen;
    } else if (ch == ')') {
      label += kFullWidthClose;
    } else {
      label += ch;
    }
  }
  return menuQuoted(label, true);
}

}  // namespace

std::vector<FileFilter> parseFileFilter(std::string_view filter) {
  std::vector<FileFilter> pairs;
  std::vector<std::string_view> fields = split(filter, '|');
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
    FileFilter pair;
    // Kept with its blanks; the functions that show it trim it.
    pair.description = std::string(fields[i]);
    for (std::string_view pattern : split(fields[i + 1], ';')) {
      pattern = trimBlanks(pattern);
      if (!pattern.empty()) pair.patterns.emplace_back(pattern);
    }
    if (!pair.patterns.empty()) pairs.push_back(std::move(pair));
  }
  return pairs;
}

std::string caseInsensitivePattern(std::string_view pattern) {
  // Taken literally, "*.*" would miss names without a dot.
  if (matchesEveryName(pattern)) return "*";
  std::string result;
  for (char ch : pattern) {
    if (isAsciiLetter(ch)) {
      // ASCII cases differ only in bit 0x20: 'f' (0x66) becomes 'F' (0x46) and the set "[Ff]".
      // Bytes of multi-byte UTF-8 characters are no ASCII letters and pass unchanged.
      char upper = static_cast<char>(ch & ~0x20);
      result += '[';
      result += upper;
      result += static_cast<char>(upper | 0x20);
      result += ']';
      continue;
    }
    switch (ch) {
      case '[':
      case ']':
      case '{':
      case '}':
      case ',':
      case '|':
      case '\\': result += '\\'; break;
      default: break;
    }
    result += ch;
  }
  return result;
}

std::string chooserPattern(const std::vector<std::string>& patterns) {
  if (patterns.empty()) return "*";
  std::vector<std::string> converted;
  for (const std::string& pattern : patterns) {
    if (matchesEveryName(pattern)) return "*";
    converted.push_back(caseInsensitivePattern(pattern));
  }
  if (converted.size() == 1) return converted.front();
  std::string alternatives = "{";
  // Commas inside a pattern were already quoted by caseInsensitivePattern, so the bare ones only
  // separate alternatives: "*.a" and "*.b" give "{*.[Aa],*.[Bb]}".
  for (std::size_t i = 0; i < converted.size(); ++i) alternatives += (i > 0 ? "," : "") + converted[i];
  return alternatives + "}";
}

std::string chooserFilter(std::string_view filter) {
  std::string result;
  for (const FileFilter& pair : parseFileFilter(filter)) {
    std::vector<std::string> patterns;
    // UTF-8 has to come first: a Shift-JIS trail byte can equal a letter, '[' or '\', and the
    // bytewise conversion would break up its character.
    for (const std::string& pattern : pair.patterns) patterns.push_back(toUtf8(pattern));
    if (!result.empty()) result += '\t';
    // "Text (*.txt)|*.txt" becomes "Text (*.[Tt][Xx][Tt])".
    result += chooserLabel(pair) + " (" + menuQuoted(chooserPattern(patterns), false) + ")";
  }
  return result;
}

std::vector<std::string> chooserMenuLabels(std::string_view filter) {
  std::vector<std::string> labels;
  for (const FileFilter& pair : parseFileFilter(filter)) {
    std::string label;
    // Unlike chooserLabel, this keeps a trailing pattern list and the ASCII parentheses, so "Text
    // (*.txt)" stays whole.
    for (char ch : toUtf8(trimBlanks(pair.description))) {
      if (ch == '&') label += '&';
      label += ch;
    }
    labels.push_back(std::move(label));
  }
  return labels;
}

std::vector<std::string> chooserPatterns(std::string_view filter) {
  std::vector<std::string> result;
  for (const FileFilter& pair : parseFileFilter(filter)) {
    std::vector<std::string> patterns;
    for (const std::string& pattern : pair.patterns) patterns.push_back(toUtf8(pattern));
    // Not menu-quoted, unlike in chooserFilter: a quoted '[' has a single backslash here.
    result.push_back(chooserPattern(patterns));
  }
  return result;
}

std::string withDefaultExtension(std::string_view path, std::string_view extension) {
  std::string result(path);
  if (extension.empty()) return result;
  std::size_t slash = lastBackslash(path);
  std::string_view name = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
  // Only the part after the last backslash is searched, so a dot in a folder does not count:
  // "a.b\file" with "FSC" gives "a.b\file.FSC". A name that ends in a dot is left unchanged.
  if (findLast(name, '.') != std::string_view::npos) return result;
  result += '.';
  result += extension;
  return result;
}

}  // namespace platform
