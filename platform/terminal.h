// Whether a standard stream is a terminal (the command line's progress line
// rewrites itself there and prints plain lines elsewhere).
#pragma once

#include <cstdio>

namespace platform {

bool isTerminal(std::FILE* stream);

}  // namespace platform
