// Whether a standard stream is a terminal (the command line's progress line
// rewrites itself there and prints plain lines elsewhere), and how wide it is.
#pragma once

#include <cstddef>
#include <cstdio>

namespace platform {

bool isTerminal(std::FILE* stream);

// A terminal that takes a line redrawn in place: stream is a terminal and
// TERM is not "dumb" (a terminal that cannot go back over a line).
bool rewritesLines(std::FILE* stream);

// The width of the terminal on stream in columns: its window size, else
// COLUMNS, else 80.
std::size_t terminalColumns(std::FILE* stream);

}  // namespace platform
