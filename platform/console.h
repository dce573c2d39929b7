// Console routing: what program code formats for standard output or standard
// error is shown as a message box captioned "Ladder" (no owner, OK only);
// text for any other stream is written to that stream.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace platform {

// Text formatted for the console is cut to the buffer (less the terminator),
// never inside a two-byte character.
inline constexpr std::size_t kRoutingBufferSize = 1024;
inline constexpr const char* kRoutingCaption = "Ladder";

// fprintf through the routing: returns the number of bytes shown or written,
// or -1 on a formatting or write error.
int routedPrintf(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int routedVprintf(std::FILE* stream, const char* format, std::va_list args);

}  // namespace platform
