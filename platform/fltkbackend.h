// The graphical backend: windows and dialogs on an X11 desktop through FLTK.
// Dialogs are built from their templates, dialog units converted to pixels by
// the metrics of the dialog font, which is an installed Japanese proportional
// Gothic font whatever the template names. Message boxes, the open-file
// dialog (the desktop's where GTK is installed, else FLTK's file chooser) and
// the waiting loop of the chooser wait are its own; files dropped onto a
// frame go to its client.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/guimetrics.h"
#include "platform/uibackend.h"

class Fl_Window;
class Fl_Widget;
class Fl_RGB_Image;

namespace platform {

// The class (WM_CLASS) of every window of the program, instance and class
// alike: the desktop entry's StartupWMClass, by which a taskbar matches the
// windows to the entry.
inline constexpr const char* kWindowClass = "Ladder";

class IconPicture;

class FltkBackend : public UiBackend {
 public:
  // The backend on the X display of that name (null: DISPLAY's); null when
  // the display cannot be opened or a backend is open already (FLTK keeps
  // one display for the process). The display is closed with the backend.
  static std::unique_ptr<FltkBackend> open(const char* displayName);
  ~FltkBackend() override;
  FltkBackend(const FltkBackend&) = delete;
  FltkBackend& operator=(const FltkBackend&) = delete;

  void windowCreated(TWindow& window) override;
  void windowDestroyed(TWindow& window) override;
  void windowShown(TWindow& window, int showCommand) override;
  void windowMoved(TWindow& window) override;
  void captionSet(TWindow& window) override;
  void iconSet(TWindow& window, int iconId) override;
  void windowActivated(TWindow& window, bool foreground) override;
  void controlTextSet(TDialog& dialog, std::size_t controlIndex) override;
  void controlValueSet(TDialog& dialog, std::size_t controlIndex) override;
  void controlTipSet(TDialog& dialog, std::size_t controlIndex) override;
  void commandSent(TWindow& window, int commandId) override;

  int runMessageLoop(TApplication& application) override;
  void runModalDialog(TDialog& dialog) override;
  int messageBox(TWindow* owner, std::string_view text, std::string_view caption, unsigned type) override;
  int openFileDialog(TWindow* parent, TOpenSaveDialog::TData& data) override;

  void beep() override;
  WaitingMessages pumpWaitingMessages(TWindow* owner) override;
  bool bringProcessWindowToFront(long processId) override;
  ScreenSize screenSize() override;
  std::optional<int> startupShowCommand() override;

  // The font family that draws the dialogs (empty: FLTK's own sans serif).
  const std::string& dialogFontFamily() const { return fontFamily_; }
  // The base units of the dialog font at a template's point size, at the
  // desktop's resolution as of the last window made.
  DialogBaseUnits baseUnits(int pointSize);
  // The FLTK window that shows `window` (a frame's client: the frame's), or
  // null; and the widget of a dialog's control by its index.
  Fl_Window* windowOf(const TWindow& window) const;
  Fl_Widget* controlOf(const TDialog& dialog, std::size_t controlIndex) const;

 private:
  struct Surface;

  explicit FltkBackend(std::string fontFamily);
  Surface* surfaceOf(const TWindow& window) const;
  void createFrame(TFrameWindow& frame);
  void createClient(TDialog& dialog, Surface& frame);
  void createDialog(TDialog& dialog);
  void buildControls(Surface& surface, TDialog& dialog);
  std::vector<const Fl_RGB_Image*> windowIcons(int iconId);
  void setWindowIcon(Fl_Window& window, int iconId);
  void useProgramIconByDefault();
  void followDesktopFontSize();
  IconPicture* iconPicture(int iconId, int size);
  // The desktop's dialog for openFileDialog; nothing when it cannot be shown.
  std::optional<int> runDesktopDialog(Fl_Window* owner, TOpenSaveDialog::TData& data, const std::string& hostFolder,
                                      const std::string& title);

  std::string fontFamily_;
  std::map<const TWindow*, std::unique_ptr<Surface>> surfaces_;
  std::map<std::pair<int, int>, std::unique_ptr<IconPicture>> icons_;  // by id and size
  std::map<std::pair<int, int>, DialogBaseUnits> baseUnits_;  // by point size and resolution
  int dotsPerInch_ = kDefaultDotsPerInch;                      // the desktop's, as of the last window made
  const ResourceTable* defaultIconsOf_ = nullptr;  // the resources whose icon windows carry by default
};

}  // namespace platform
