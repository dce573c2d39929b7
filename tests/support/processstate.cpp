// The reset of the process-wide state between test cases.
#include "tests/support/processstate.h"

#include "app/appstate.h"
#include "motionfile/motionwriter.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/resource.h"
#include "platform/uibackend.h"

void resetProcessState() {
  // The progress dialog is destroyed through the backend, so the shell goes
  // while the backend is still installed.
  resetAppState();
  setMotionWriterThreads(0);
  platform::failWriteAt(0);
  platform::setExitStatusQueryable(true);
  platform::setProgramPath("");
  platform::setUiBackend(nullptr);
  platform::setProgramResources(nullptr);
}
