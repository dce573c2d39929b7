// The interface between the user-interface classes and what draws them, and
// the selection of the backend for the run: the default one (graphical on a
// desktop, else the console; platform/backendchoice.h) unless another one (the
// script backend of the tests) is installed.
#pragma once

#include <optional>
#include <string_view>

#include "platform/ui.h"

namespace platform {

class UiBackend {
 public:
  virtual ~UiBackend() = default;

  // Notifications; a backend draws what it wants of them.
  virtual void windowCreated(TWindow& window) = 0;
  virtual void windowDestroyed(TWindow& window) = 0;
  virtual void windowShown(TWindow& window, int showCommand) = 0;  // also hiding (kSwHide)
  virtual void windowMoved(TWindow& window) = 0;                   // GetWindowRect() is the new place
  virtual void captionSet(TWindow& window) = 0;                    // GetCaption() is the new caption
  virtual void iconSet(TWindow& window, int iconId) = 0;
  virtual void windowActivated(TWindow& window, bool foreground) = 0;
  // A dialog control's text was set (controlIndex into dialog.Controls()).
  virtual void controlTextSet(TDialog& dialog, std::size_t controlIndex) = 0;
  // A progress bar's range or position was set; a backend without bars
  // shows nothing of it.
  virtual void controlValueSet(TDialog& /*dialog*/, std::size_t /*controlIndex*/) {}
  // A control's tip changed; backends without tips pass it over.
  virtual void controlTipSet(TDialog& /*dialog*/, std::size_t /*controlIndex*/) {}
  // A command is about to be sent to window (for recording).
  virtual void commandSent(TWindow& window, int commandId) = 0;

  // Runs the application's message loop: sends the user's commands to the
  // main window's client (or the main window) through HandleCommand until the
  // main window is no longer created. Returns the run's result.
  virtual int runMessageLoop(TApplication& application) = 0;
  // Runs a created modal dialog until dialog.ModalEnded().
  virtual void runModalDialog(TDialog& dialog) = 0;

  virtual int messageBox(TWindow* owner, std::string_view text, std::string_view caption, unsigned type) = 0;
  // kIdOk with data.FileName set to the chosen full path, or kIdCancel.
  virtual int openFileDialog(TWindow* parent, TOpenSaveDialog::TData& data) = 0;

  virtual void beep() = 0;
  virtual WaitingMessages pumpWaitingMessages(TWindow* owner) = 0;
  virtual bool bringProcessWindowToFront(long processId) = 0;
  virtual ScreenSize screenSize() = 0;
  virtual std::optional<int> startupShowCommand() = 0;
};

// The backend of the run. Installing null restores the default backend. The
// installed backend is not owned.
void setUiBackend(UiBackend* backend);
UiBackend& uiBackend();

}  // namespace platform
