// The reset of the platform's process-wide state between test cases.
#pragma once

// Back to the state of a fresh process for the platform: the UI backend and
// the program's resources (none installed), the program path (empty), the
// exit-status queries (on) and the write-fault plan (off). The layers above
// the platform keep nothing of a run's; the application shell has a reset of
// its own (tests/support/processstate.h).
void resetPlatformState();
