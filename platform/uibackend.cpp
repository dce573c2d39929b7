// The backend of the run: the one installed, or the console on the standard
// streams.
#include "platform/uibackend.h"

#include "platform/consolebackend.h"

namespace platform {

namespace {

UiBackend* installedBackend = nullptr;

}  // namespace

void setUiBackend(UiBackend* backend) { installedBackend = backend; }

UiBackend& uiBackend() { return installedBackend != nullptr ? *installedBackend : standardConsoleBackend(); }

}  // namespace platform
