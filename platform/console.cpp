// Console routing of formatted program output.
#include "platform/console.h"

#include <string>

#include "platform/sjis.h"
#include "platform/ui.h"

namespace platform {

int routedPrintf(std::FILE* stream, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  int result = routedVprintf(stream, format, args);
  va_end(args);
  return result;
}

int routedVprintf(std::FILE* stream, const char* format, std::va_list args) {
  if (stream != stdout && stream != stderr) return std::vfprintf(stream, format, args);

  std::string buffer(kRoutingBufferSize, '\0');
  int length = std::vsnprintf(buffer.data(), buffer.size(), format, args);
  if (length < 0) return -1;
  // Longer text is cut to the buffer, at a character boundary.
  std::size_t kept = static_cast<std::size_t>(length);
  if (kept >= kRoutingBufferSize) kept = safePrefixLength(buffer, kRoutingBufferSize - 1);
  buffer.resize(kept);
  messageBox(nullptr, buffer, kRoutingCaption, kMbOk);
  return static_cast<int>(kept);
}

}  // namespace platform
