// The fatal-error exit of start-up.
#pragma once

// Shows message (Shift-JIS) through the console routing, on standard output
// and then on standard error, and ends the process with exit status 1.
[[noreturn]] void FatalError(const char* message);
