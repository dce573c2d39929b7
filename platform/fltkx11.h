// The X11 side of the graphical backend: FLTK's connection to the display,
// and another process's windows found by their _NET_WM_PID property.
#pragma once

class Fl_Window;

namespace platform {

// Connects FLTK to the X display of that name (as DISPLAY gives it); false
// when it cannot be opened, tried again for about a second and a half. FLTK
// keeps one display for the process.
bool openFltkDisplay(const char* displayName);
// Closes FLTK's display; nothing may be drawn afterwards.
void closeFltkDisplay();

// Brings the process's first top-level window on the screen, top of the
// stacking order first, to the front: asks the window manager to activate it
// and raises it. False when no window on the screen names the process.
bool raiseWindowOfProcess(long processId);

// Tells the window manager that `window` (shown) belongs above `owner`.
void keepAbove(Fl_Window& window, Fl_Window& owner);

// Handles events until a window just shown has been exposed and drawn, for at
// most `seconds`; false when it was not exposed in that time.
bool waitUntilDrawn(Fl_Window& window, double seconds);

}  // namespace platform
