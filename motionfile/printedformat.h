// Reading text back against the printf-style format that printed it: what
// TextWriter::print makes of %W.Plf, %Wd and %Ws, and nothing else, so that a
// number in another form (an exponent, "nan", "inf", a hex float, a leading
// zero) is told apart from one the format prints.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace printedformat {

// A conversion as it was read: its text without the blanks that pad it.
struct Field {
  char conversion = 'd';  // 'f', 'd' or 's'
  std::string_view text;
  // The value of a %d conversion (within the range of long long).
  long long integer = 0;
};

// Matches format at the start of text: its literals byte for byte (a line
// feed of the format as CR LF, as the file carries it), each conversion as the
// format prints some value. Returns the bytes matched, with the fields in
// fields (which views text), or nothing when text does not start so. A %s
// runs to the last place where the literal after it (or the end of text, when
// none follows) occurs.
std::optional<std::size_t> matchPrefix(std::string_view format, std::string_view text, std::vector<Field>& fields);

// Whether text is a number as "%W.Plf" prints it: padded with blanks to
// width, an optional minus sign, an integer part without leading zeros, and
// exactly precision decimals after a point (none and no point for 0).
bool isPrintedFixed(std::string_view text, int width, int precision);
// The same for "%Wd"; the value in value.
bool isPrintedInteger(std::string_view text, int width, long long& value);

}  // namespace printedformat
