// FLTK's display connection and raising another process's window on X11.
#include "platform/fltkx11.h"

// For FLTK's X11 side of a window (Fl_X): whether it still waits for its
// first exposure.
#define FL_INTERNALS 1
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/filename.H>
#include <FL/fl_utf8.h>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/Xproto.h>
#include <X11/extensions/render.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace platform {

namespace {

// Format-32 properties come back from Xlib as arrays of long.
template <class Value>
std::vector<Value> longProperty(Display* display, Window window, Atom property, Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 0x10000, False, type, &actualType, &format, &count, &remaining,
                         &data) != Success ||
      data == nullptr) {
    return {};
  }
  std::vector<Value> values;
  if (actualType == type && format == 32) {
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) values.push_back(static_cast<Value>(items[i]));
  }
  XFree(data);
  return values;
}

std::vector<Window> childrenOf(Display* display, Window window) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return {};
  std::vector<Window> result(children, children + count);
  if (children != nullptr) XFree(children);
  return result;
}

// Top-level windows, the top of the stacking order first: the window
// manager's list where it keeps one, else the root's children and their
// children (the clients inside a window manager's frames).
std::vector<Window> topLevelWindows(Display* display, Window root) {
  std::vector<Window> windows;
  Atom stacking = XInternAtom(display, "_NET_CLIENT_LIST_STACKING", True);
  if (stacking != None) windows = longProperty<Window>(display, root, stacking, XA_WINDOW);
  if (!windows.empty()) return {windows.rbegin(), windows.rend()};
  std::vector<Window> children = childrenOf(display, root);
  for (auto child = children.rbegin(); child != children.rend(); ++child) {
    windows.push_back(*child);
    std::vector<Window> inner = childrenOf(display, *child);
    windows.insert(windows.end(), inner.rbegin(), inner.rend());
  }
  return windows;
}

bool isViewable(Display* display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

void activate(Display* display, Window root, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // the request comes from a pager: window managers honour it
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XRaiseWindow(display, window);
  XFlush(display);
}

// State of the one display connection, kept for Xlib's handlers, which take
// no data of ours.
XErrorHandler previousErrorHandler = nullptr;
int doubleBufferErrorBase = -1;  // the extensions' first error codes, -1 without them
int renderErrorBase = -1;
std::vector<const Fl_Window*> destroyed;  // FLTK windows whose X window is gone
// Whether a graphics context was asked for a window already gone. FLTK makes
// its one context at the first drawing of a window; when that window was
// destroyed from outside first, the context is never made, and each later
// use of it fails with BadGC.
bool contextOfGoneWindow = false;

// The double-buffer extension's BadBuffer is its first error (XdbeBadBuffer;
// its header comes with a package the build does not otherwise need).
constexpr int kDoubleBufferBadBuffer = 0;

int passOverErrorsOfGoneWindows(Display* display, XErrorEvent* error) {
  const int code = error->error_code;
  if (code == BadWindow || code == BadDrawable) {
    if (error->request_code == X_CreateGC) contextOfGoneWindow = true;
    return 0;
  }
  if (code == BadGC && contextOfGoneWindow) return 0;
  // A window's back buffer and the picture its text is drawn into go with it.
  if (doubleBufferErrorBase >= 0 && code == doubleBufferErrorBase + kDoubleBufferBadBuffer) return 0;
  if (renderErrorBase >= 0 && code == renderErrorBase + BadPicture) return 0;
  return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

// A DestroyNotify for a window FLTK still lists was not asked for by this
// program: FLTK forgets its X window before destroying it.
int noteDestruction(void* event, void*) {
  const auto* x = static_cast<const XEvent*>(event);
  if (x->type != DestroyNotify || x->xdestroywindow.event != x->xdestroywindow.window) return 0;
  Fl_Window* window = fl_find(x->xdestroywindow.window);
  if (window != nullptr && !destroyedFromOutside(window)) destroyed.push_back(window);
  return 0;
}

// A UTF-8 text as Latin-1, '?' for each character outside it (a byte that is
// no UTF-8 is read as FLTK reads it).
std::string latin1Text(const std::string& utf8) {
  std::string latin1;
  const char* at = utf8.c_str();
  const char* const end = at + utf8.size();
  while (at < end) {
    int length = 0;
    const unsigned code = fl_utf8decode(at, end, &length);
    latin1 += code < 0x100 ? static_cast<char>(code) : '?';
    at += length > 0 ? length : 1;
  }
  return latin1;
}

// A text property of the text: STRING or COMPOUND_TEXT as Xlib chooses (it
// converts from UTF-8 itself, in the C locale too), or, for a text it cannot
// convert, the Latin-1 fallback as STRING, held in `fallback` (the value is
// Xlib's to be freed when `fallback` is left empty). The full name is in
// _NET_WM_NAME either way.
XTextProperty legacyTextProperty(Display* display, const std::string& utf8, std::string& fallback) {
  XTextProperty property{};
  char* list[] = {const_cast<char*>(utf8.c_str())};
  if (Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &property) == Success) return property;
  if (property.value != nullptr) XFree(property.value);
  fallback = latin1Text(utf8) + '\0';
  property.value = reinterpret_cast<unsigned char*>(fallback.data());
  property.encoding = XA_STRING;
  property.format = 8;
  property.nitems = fallback.size() - 1;
  return property;
}

}  // namespace

void setLegacyWindowName(Display* display, Window window, const std::string& name, const std::string& iconName) {
  if (display == nullptr || window == 0) return;
  std::string nameFallback;
  XTextProperty nameProperty = legacyTextProperty(display, name, nameFallback);
  XSetWMName(display, window, &nameProperty);
  if (nameFallback.empty() && nameProperty.value != nullptr) XFree(nameProperty.value);
  std::string iconFallback;
  XTextProperty iconProperty = legacyTextProperty(display, iconName, iconFallback);
  XSetWMIconName(display, window, &iconProperty);
  if (iconFallback.empty() && iconProperty.value != nullptr) XFree(iconProperty.value);
  XFlush(display);
}

void setLegacyWindowName(Fl_Window& window) {
  if (fl_display == nullptr || !window.shown() || window.parent() != nullptr) return;
  const std::string name = window.label() != nullptr ? window.label() : "";
  // FLTK's icon name without one of its own: the label's last part, as a file name.
  const std::string iconName = window.iconlabel() != nullptr ? window.iconlabel() : fl_filename_name(name.c_str());
  setLegacyWindowName(fl_display, fl_xid(&window), name, iconName);
}

std::string desktopResources() {
  if (fl_display == nullptr) return {};
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // Read afresh each time: Xlib's copy is the one of the time the display was opened.
  if (XGetWindowProperty(fl_display, RootWindow(fl_display, 0), XA_RESOURCE_MANAGER, 0, 0x100000, False, XA_STRING,
                         &type, &format, &count, &remaining, &data) != Success ||
      data == nullptr) {
    return {};
  }
  std::string text = type == XA_STRING && format == 8 ? std::string(reinterpret_cast<const char*>(data), count) : "";
  XFree(data);
  return text;
}

bool openFltkDisplay(const char* displayName) {
  // A display that refuses the first connection may be one that is starting
  // or busy (a session's X server, a test's own on a loaded machine): it gets
  // a few more tries over a moment before the program turns to the console.
  constexpr int kTries = 10;
  constexpr auto kPause = std::chrono::milliseconds(150);
  Display* display = XOpenDisplay(displayName);
  for (int tried = 1; display == nullptr && tried < kTries; ++tried) {
    std::this_thread::sleep_for(kPause);
    display = XOpenDisplay(displayName);
  }
  if (display == nullptr) return false;
  fl_open_display(display);
  int opcode = 0;
  int firstEvent = 0;
  int firstError = 0;
  doubleBufferErrorBase = XQueryExtension(display, "DOUBLE-BUFFER", &opcode, &firstEvent, &firstError) ? firstError : -1;
  renderErrorBase = XQueryExtension(display, "RENDER", &opcode, &firstEvent, &firstError) ? firstError : -1;
  // Opened again (the tests do), the handler before is still the first one.
  const XErrorHandler previous = XSetErrorHandler(passOverErrorsOfGoneWindows);
  if (previous != passOverErrorsOfGoneWindows) previousErrorHandler = previous;
  Fl::remove_system_handler(noteDestruction);
  Fl::add_system_handler(noteDestruction, nullptr);
  return true;
}

bool destroyedFromOutside(const Fl_Window* window) {
  return window != nullptr && std::find(destroyed.begin(), destroyed.end(), window) != destroyed.end();
}

void forgetDestroyedWindow(const Fl_Window* window) { std::erase(destroyed, window); }

void closeFltkDisplay() {
  if (fl_display == nullptr) return;
  Fl::remove_system_handler(noteDestruction);
  fl_close_display();
  fl_display = nullptr;
  destroyed.clear();
  contextOfGoneWindow = false;
}

bool raiseWindowOfProcess(long processId) {
  Display* display = fl_display;
  if (display == nullptr || processId <= 0) return false;
  Atom pidProperty = XInternAtom(display, "_NET_WM_PID", True);
  if (pidProperty == None) return false;
  Window root = RootWindow(display, fl_screen);
  for (Window window : topLevelWindows(display, root)) {
    std::vector<long> owner = longProperty<long>(display, window, pidProperty, XA_CARDINAL);
    if (owner.empty() || owner.front() != processId || !isViewable(display, window)) continue;
    activate(display, root, window);
    return true;
  }
  return false;
}

void keepAbove(Fl_Window& window, Fl_Window& owner) {
  Window xid = fl_xid(&window);
  Window ownerXid = fl_xid(&owner);
  if (fl_display == nullptr || xid == 0 || ownerXid == 0) return;
  XSetTransientForHint(fl_display, xid, ownerXid);
  XFlush(fl_display);
}

bool waitUntilDrawn(Fl_Window& window, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    Fl_X* x = Fl_X::i(&window);
    if (x == nullptr) return false;
    if (!x->wait_for_expose) break;
    if (std::chrono::steady_clock::now() >= end) return false;
    Fl::wait(0.01);
  }
  Fl::flush();
  return true;
}

}  // namespace platform
