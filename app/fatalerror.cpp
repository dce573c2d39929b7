// The fatal-error exit of start-up.
#include "app/fatalerror.h"

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"

// Sends one message to both output streams, then ends the process through std::exit.
void FatalError(const char* message) {
  platform::routedPrintf(stdout, "%s", message);
  platform::routedPrintf(stderr, "\n\a%s\n\n", message);
  std::exit(1);
}
