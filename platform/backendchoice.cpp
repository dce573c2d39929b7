// Choosing between the graphical and the console backend.
#include "platform/backendchoice.h"

#include <cstdlib>

#include "platform/consolebackend.h"
#ifdef LADDER_HAVE_FLTK
#include "platform/fltkbackend.h"
#endif

namespace platform {

namespace {

// Decides once per run which backend is used: the graphical one if it is built in, DISPLAY is set
// and not empty and opening succeeds, otherwise the console.
bool named(const char* variable) { return variable != nullptr && *variable != '\0'; }

}  // namespace

bool graphicalBackendBuilt() {
#ifdef LADDER_HAVE_FLTK
  return true;
#else
  return false;
#endif
}

bool displayNamed(const char* display, const char* waylandDisplay) { return named(display) || named(waylandDisplay); }

std::unique_ptr<UiBackend> openGraphicalBackend(const char* display, const char* waylandDisplay) {
  if (!displayNamed(display, waylandDisplay) || !named(display)) return nullptr;
#ifdef LADDER_HAVE_FLTK
  return FltkBackend::open(display);
#else
  return nullptr;
#endif
}

UiBackend& defaultUiBackend() {
  // Initialised once, even when several threads call; a null result is kept too, so a failed open
  // is not tried again and later changes to the environment have no effect.
  static const std::unique_ptr<UiBackend> graphical =
      openGraphicalBackend(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
  return graphical != nullptr ? *graphical : standardConsoleBackend();
}

}  // namespace platform
