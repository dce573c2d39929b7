/*
 * Answers from the descriptor under a stream and from the environment, asked afresh on each call;
 * a null stream counts as no terminal.
 */
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {
constexpr std::size_t kDefaultColumns = 80;
}  // namespace

bool isTerminal(std::FILE* stream) { return stream != nullptr && ::isatty(::fileno(stream)) == 1; }

bool rewritesLines(std::FILE* stream) {
  if (!isTerminal(stream)) return false;
  const char* term = std::getenv("TERM");
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}

std::size_t terminalColumns(std::FILE* stream) {
  winsize size{};
  if (stream != nullptr && ::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS"); columns != nullptr && *columns != '\0') {
    char* end = nullptr;
    const long value = std::strtol(columns, &end, 10);
    // The whole value must be a number from 1 to 10000: "120" gives 120, while "120x", "0" or an
    // overflowing one gives 80.
    if (*end == '\0' && value > 0 && value <= 10000) return static_cast<std::size_t>(value);
  }
  return kDefaultColumns;
}

}  // namespace platform
