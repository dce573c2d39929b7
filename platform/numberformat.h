// printf's conversions of the file formats, made exactly as the C library
// makes them but without its general machinery: fixed notation with a width
// and precision, decimal integers, strings.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace platform {

// Widths and precisions beyond these are left to the C library.
constexpr int kMaxFormatWidth = 64;
constexpr int kMaxFixedPrecision = 40;
// The longest fixed text of a double: the sign, the 309 integer digits of
// DBL_MAX, the point and the precision's digits (wider than any width taken).
constexpr std::size_t kFixedCapacity = 1 + 309 + 1 + kMaxFixedPrecision;

// `%W.Pf` of `value` at `out`, which has room for kFixedCapacity bytes; returns
// the end. The decimal value of the double rounded to P digits, ties to even;
// the sign from the sign bit ("-0.000"); "nan", "-nan", "inf", "-inf" padded
// to the width. Width at most kMaxFormatWidth, precision at most
// kMaxFixedPrecision.
char* formatFixed(char* out, double value, int width, int precision);

// `%Wlld` of `value` at `out`, which has room for 20 bytes and the width.
char* formatInteger(char* out, long long value, int width);

// Appends the text vsnprintf makes of `format` and `args` to `text`, for
// formats of plain conversions: %%, %W.Pf and %W.Plf, %Wd and %Wi with no, l
// or ll length, %Ws. False at the first conversion it does not take (a flag, a
// '*', a longer width or precision, another letter): `text` then holds a part
// and `args` is partly consumed, and the caller formats the whole call with
// vsnprintf from a copy of its arguments.
bool appendFormatted(std::string& text, const char* format, std::va_list args);

}  // namespace platform
