// Writing a whole file named in host form, such as a report the user names on
// the command line: replaced at once, or written into as it is.
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class WholeFileWrite {
  // A temporary file beside it, made exclusively under a random name (and
  // removed on a signal), renamed over it once complete: the old file stays
  // whole until the new one is, and no name a writer could guess is opened.
  kReplace,
  // Opened and written as it is (a device, a FIFO): nothing is made or renamed.
  kInPlace,
};

// Writes bytes as the whole of host; 0 when written, else the error number
// (and with kReplace, host as it was).
int writeWholeHostFile(const std::string& host, std::string_view bytes, WholeFileWrite how);

}  // namespace platform
