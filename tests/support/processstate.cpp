// The reset of the process-wide state between test cases of the application.
#include "tests/support/processstate.h"

#include "app/appstate.h"
#include "tests/support/platformstate.h"

void resetProcessState() {
  // The progress dialog is destroyed through the backend, so the shell goes
  // while the backend is still installed.
  resetAppState();
  resetPlatformState();
}
