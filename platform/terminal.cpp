/*
 * Asks POSIX isatty about the stream's descriptor; null gives false.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace platform {

bool isTerminal(std::FILE* stream) { return stream != nullptr && ::isatty(::fileno(stream)) == 1; }

}  // namespace platform
