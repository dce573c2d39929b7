// The open-file dialog's rules for the graphical backend: the program's
// filter ("description|pattern;pattern|...") as FLTK's file chooser takes it,
// with patterns that ignore case, and the default extension of a chosen name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct FileFilter {
  std::string description;            // Shift-JIS
  std::vector<std::string> patterns;  // Shift-JIS, e.g. "*.FSC"
  bool operator==(const FileFilter&) const = default;
};

// The pairs of a filter in order. Patterns are split at ';' and trimmed of
// blanks; a pair without any pattern, and a description without a pattern
// after it, are left out.
std::vector<FileFilter> parseFileFilter(std::string_view filter);

// A UTF-8 wildcard pattern ('*', '?') as a pattern of FLTK's file browser
// that matches regardless of ASCII case: letters become sets ("[Ff]"), the
// browser's own special characters are quoted, and "*.*" matches every name.
std::string caseInsensitivePattern(std::string_view pattern);

// One chooser pattern for several UTF-8 patterns: the single one, "*" when
// one of them matches every name, else the alternatives "{a,b}".
std::string chooserPattern(const std::vector<std::string>& patterns);

// The filter as FLTK's file chooser takes it (UTF-8): one "label (pattern)"
// per pair, separated by tabs. The label is the description, without a
// trailing "(patterns)" that only repeats the patterns, with its other
// parentheses made full-width (the chooser reads the pattern from the first
// one) and the menu's special characters quoted. Empty when there is no pair.
std::string chooserFilter(std::string_view filter);

// The chooser pattern of each of the filter's pairs, in the order of
// chooserFilter (UTF-8).
std::vector<std::string> chooserPatterns(std::string_view filter);

// The entries of the chooser's filter menu for the filter's pairs, in the
// order of chooserFilter (UTF-8): each description as the program gives it,
// with '&' doubled so that the menu shows it rather than taking it for a
// keyboard letter.
std::vector<std::string> chooserMenuLabels(std::string_view filter);

// `path` (program form) with "." and the extension added when its file name
// has no extension; unchanged when the extension is empty.
std::string withDefaultExtension(std::string_view path, std::string_view extension);

}  // namespace platform
