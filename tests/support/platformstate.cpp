// The reset of the platform's process-wide state between test cases.
#include "tests/support/platformstate.h"

#include "platform/files.h"
#include "platform/process.h"
#include "platform/resource.h"
#include "platform/uibackend.h"

void resetPlatformState() {
  platform::failWriteAt(0);
  platform::setExitStatusQueryable(true);
  platform::setProgramPath("");
  platform::setUiBackend(nullptr);
  platform::setProgramResources(nullptr);
}
