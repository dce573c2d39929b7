// printf-style formatting of the program's message texts into a string.
#pragma once

#include <string>

// The text of format and its arguments (Shift-JIS formats stay as they are:
// no trail byte of a two-byte character is a '%').
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
