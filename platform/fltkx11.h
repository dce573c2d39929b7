// The X11 side of the graphical backend: FLTK's connection to the display,
// and another process's windows found by their _NET_WM_PID property.
#pragma once

#include <X11/Xlib.h>

#include <string>

class Fl_Window;

namespace platform {

// Connects FLTK to the X display of that name (as DISPLAY gives it); false
// when it cannot be opened, tried again for about a second and a half. FLTK
// keeps one display for the process.
//
// A window of this program can be destroyed from outside (another client
// destroying it, with no window manager to ask first): requests and drawings
// already due for it then fail. Their errors (BadWindow, BadDrawable, the
// double-buffer extension's BadBuffer and the render extension's BadPicture,
// and BadGC once a graphics context was asked for a window already gone) are
// passed over; any other error goes to the handler before, as before.
bool openFltkDisplay(const char* displayName);

// Whether a window FLTK still has was destroyed from outside: its X window is
// gone, so it will never be exposed, closed or answered again. Forgotten by
// forgetDestroyedWindow, which must be called before an FLTK window is deleted.
bool destroyedFromOutside(const Fl_Window* window);
void forgetDestroyedWindow(const Fl_Window* window);
// Closes FLTK's display; nothing may be drawn afterwards.
void closeFltkDisplay();

// Brings the process's first top-level window on the screen, top of the
// stacking order first, to the front: asks the window manager to activate it
// and raises it. False when no window on the screen names the process.
bool raiseWindowOfProcess(long processId);

// Sets a window's legacy names, WM_NAME and WM_ICON_NAME, from UTF-8 texts in
// the form ICCCM gives them: STRING where the text is Latin-1, COMPOUND_TEXT
// otherwise, and Latin-1 with '?' for what cannot be converted as the last
// resort. FLTK stores the UTF-8 bytes there marked as Latin-1, which window
// lists that read only the legacy names show as mojibake.
void setLegacyWindowName(Display* display, Window window, const std::string& name, const std::string& iconName);
// The same for a shown FLTK top-level window, from its label and icon label.
void setLegacyWindowName(Fl_Window& window);

// The X resources of the display's screen as the desktop has them now (the
// root window's RESOURCE_MANAGER, which xrdb and the desktops' settings
// daemons update); empty without any.
std::string desktopResources();

// Tells the window manager that `window` (shown) belongs above `owner`.
void keepAbove(Fl_Window& window, Fl_Window& owner);

// Handles events until a window just shown has been exposed and drawn, for at
// most `seconds`; false when it was not exposed in that time.
bool waitUntilDrawn(Fl_Window& window, double seconds);

}  // namespace platform
