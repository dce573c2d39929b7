// The backend a run gets when no other is installed: the graphical one when
// the environment names a display that can be opened, else the console on the
// standard streams.
#pragma once

#include <memory>

#include "platform/uibackend.h"

namespace platform {

// Whether this build has the graphical backend.
bool graphicalBackendBuilt();

// Whether DISPLAY or WAYLAND_DISPLAY names a display (set and not empty).
bool displayNamed(const char* display, const char* waylandDisplay);

// The graphical backend on the display the two variables name; null when they
// name none, when it cannot be opened (tried for a second and a half: see
// openFltkDisplay), when one is open already, or when the build has none. The
// backend speaks X11, so a Wayland desktop is reached through its X server
// (DISPLAY); WAYLAND_DISPLAY alone opens nothing.
std::unique_ptr<UiBackend> openGraphicalBackend(const char* display, const char* waylandDisplay);

// Chosen at the first use from the process's environment and kept for the run.
UiBackend& defaultUiBackend();

}  // namespace platform
