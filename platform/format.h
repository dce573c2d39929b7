// printf-style formatting of the program's message texts into a string.
#pragma once

#include <string>

// The text of format and its arguments (Shift-JIS formats stay as they are:
// no trail byte of a two-byte character is a '%').
namespace platform {

std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
