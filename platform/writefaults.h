// Fault injection for tests: a chosen logical write fails.
#pragma once

namespace platform {

// Fault injection for tests: the n-th logical write from now (1 = the next
// one) fails with EIO; 0 switches it off. Logical writes are the pieces of
// text a TextWriter is given (each line's text and each line break apart) and
// the blocks copyFile writes, whatever the buffering below them; a writer that
// has failed makes none.
void failWriteAt(long n);
// Writes counted since the last failWriteAt (for tests that try every position).
long writesCounted();

namespace detail {

// Counts one logical write, for the writers' own sources; true (errno EIO)
// when the fault plan makes this one fail.
bool injectedWriteFault();

}  // namespace detail

}  // namespace platform
