// The conversions of the rows off their inline path.
#include "motionfile/rowformat.h"

#include <algorithm>
#include <cstring>

#include "platform/numberformat.h"

namespace rowformat {

// Both conversions commit the row up to out with endAt, then ask for room anew and go on from the
// pointer it returns, with after bytes included for the rest of the row.
char* appendFixed(BlockText& text, char* out, double number, int width, int precision, std::size_t after) {
  text.endAt(out);
  return platform::formatFixed(text.room(platform::kFixedCapacity + after), number, width, precision);
}

char* appendString(BlockText& text, char* out, const char* string, int width, std::size_t after) {
  const std::size_t length = std::strlen(string);
  const std::size_t room = static_cast<std::size_t>(width);
  text.endAt(out);
  // A string longer than width is written whole: "abcdefg" at width 5 takes seven bytes.
  out = text.room(std::max(room, length) + after);
  if (room > length) out = std::fill_n(out, room - length, ' ');
  return std::copy_n(string, length, out);
}

}  // namespace rowformat
