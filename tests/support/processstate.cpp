// The reset of the process-wide state between test cases.
#include "tests/support/processstate.h"

#include "app/appstate.h"
#include "config/l1installation.h"
#include "config/settings.h"
#include "mecha/mechanic.h"
#include "mecha/modelmemory.h"
#include "mecha/suffile.h"
#include "motionfile/motionwriter.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/resource.h"
#include "platform/uibackend.h"
#include "text/path.h"

void resetProcessState() {
  // The progress dialog is destroyed through the backend, so the shell goes
  // while the backend is still installed.
  resetAppState();
  // The mechas go first: their parts hold references to cached shapes.
  mechaCache().clear();
  shapeCache().clear();
  modelMemory().reset();
  resetToolsetSettings();
  resetL1Installation();
  setPathUserInterface(nullptr);
  LastWriteError().clear();
  platform::failWriteAt(0);
  platform::setExitStatusQueryable(true);
  platform::setProgramPath("");
  platform::setUiBackend(nullptr);
  platform::setProgramResources(nullptr);
}
