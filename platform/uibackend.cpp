// The backend of the run: the one installed, or the default one (graphical on
// a desktop, else the console on the standard streams).
#include "platform/uibackend.h"

#include "platform/backendchoice.h"

namespace platform {

namespace {

UiBackend* installedBackend = nullptr;

}  // namespace

void setUiBackend(UiBackend* backend) { installedBackend = backend; }

UiBackend& uiBackend() { return installedBackend != nullptr ? *installedBackend : defaultUiBackend(); }

}  // namespace platform
