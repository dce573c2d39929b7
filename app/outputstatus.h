// What the command line's own output means for a run: a closed pipe stops a
// batch as SIGPIPE does, and output that could not be written is an error.
#pragma once

#include <iosfwd>

#include "app/batchconversion.h"

// The progress told as progress tells it; once output fails with EPIPE (a
// closed pipe while SIGPIPE is ignored), the run stops as on SIGPIPE.
BatchProgress StoppingOnClosedOutput(BatchProgress progress, std::ostream& output);

// The exit status of a run that came to status, once out and err are flushed:
// a write error on out is told on err and the status becomes 1 (as GNU tools
// do); one on err makes it 1 too; a closed pipe is the status of SIGPIPE.
int StatusAfterFlushing(int status, std::ostream& out, std::ostream& err);

// Flushes output; a closed pipe found there (EPIPE) counts as SIGPIPE. For a
// write that failed just before, clear errno before writing the text.
void FlushNotingClosedPipe(std::ostream& output);
