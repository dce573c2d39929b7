// The user-interface class library: application, windows, frame, resource
// dialogs, static texts, the open-file dialog, message boxes and the helpers a
// waiting loop needs. What a user sees is drawn by the selected backend
// (platform/uibackend.h); this code never knows which one runs.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/resource.h"

namespace platform {

class TApplication;
class TFrameWindow;

// Message-box types (the low four bits choose the buttons) and answers.
inline constexpr unsigned kMbOk = 0x0000;
inline constexpr unsigned kMbOkCancel = 0x0001;
inline constexpr unsigned kMbAbortRetryIgnore = 0x0002;
inline constexpr unsigned kMbYesNoCancel = 0x0003;
inline constexpr unsigned kMbYesNo = 0x0004;
inline constexpr unsigned kMbRetryCancel = 0x0005;
inline constexpr unsigned kMbButtonMask = 0x000F;
inline constexpr unsigned kMbIconExclamation = 0x0030;
inline constexpr unsigned kMbIconMask = 0x00F0;

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// Show commands.
inline constexpr int kSwHide = 0;
inline constexpr int kSwShowNormal = 1;
inline constexpr int kSwShowMinimized = 2;
inline constexpr int kSwShowMaximized = 3;
inline constexpr int kSwShowNoActivate = 4;
inline constexpr int kSwShow = 5;
inline constexpr int kSwMinimize = 6;
inline constexpr int kSwShowMinNoActive = 7;
inline constexpr int kSwShowNa = 8;
inline constexpr int kSwRestore = 9;
inline constexpr int kSwShowDefault = 10;

// Open-file dialog flags.
inline constexpr unsigned long kOfnReadOnly = 0x0001;
inline constexpr unsigned long kOfnOverwritePrompt = 0x0002;
inline constexpr unsigned long kOfnHideReadOnly = 0x0004;
inline constexpr unsigned long kOfnNoChangeDir = 0x0008;
inline constexpr unsigned long kOfnAllowMultiSelect = 0x0200;
inline constexpr unsigned long kOfnPathMustExist = 0x0800;
inline constexpr unsigned long kOfnFileMustExist = 0x1000;

struct ScreenSize {
  int width = 0;  // pixels
  int height = 0;
};

// A window's place on the screen, in pixels.
struct WindowRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowRect&) const = default;
};

// Response tables: a derived class lists the commands it handles and overrides
// Find, falling back to its base class:
//
//   bool TDMain::Find(int commandId) {
//     static const platform::ResponseTable<TDMain> table{
//         {101, &TDMain::CmConvertMecha}, {102, &TDMain::CmConvertMotion}};
//     return table.dispatch(*this, commandId) || TDialog::Find(commandId);
//   }
template <class Handler>
class ResponseTable {
 public:
  struct Entry {
    int commandId;
    void (Handler::*handler)();
  };
  ResponseTable(std::initializer_list<Entry> entries) : entries_(entries) {}
  // Runs the handler of commandId; false when the table has none.
  bool dispatch(Handler& self, int commandId) const {
    for (const Entry& entry : entries_) {
      if (entry.commandId != commandId) continue;
      (self.*entry.handler)();
      return true;
    }
    return false;
  }

 private:
  std::vector<Entry> entries_;
};

// Anything that receives commands.
class TEventHandler {
 public:
  virtual ~TEventHandler() = default;
  // Response-table lookup: runs the handler for commandId and returns true,
  // or returns false when this object has none.
  virtual bool Find(int commandId);
};

// A module: a file of the program with its resources. The application is the
// program's own module.
class TModule {
 public:
  // An empty fileName means the running program's file (programPath()); null
  // resources mean the running program's resources (programResources()).
  explicit TModule(std::string_view name, std::string_view fileName = {}, const ResourceTable* resources = nullptr);
  virtual ~TModule() = default;
  TModule(const TModule&) = delete;
  TModule& operator=(const TModule&) = delete;

  const std::string& GetName() const { return name_; }
  // The module's file in program form, cut to `capacity` characters.
  std::string GetModuleFileName(std::size_t capacity = 255) const;
  const ResourceTable* Resources() const;
  const DialogTemplate* FindDialog(int id) const;
  const IconResource* FindIcon(int id) const;

 private:
  std::string name_;
  std::string fileName_;
  const ResourceTable* resources_;
};

class TWindow : public TEventHandler {
 public:
  explicit TWindow(TWindow* parent, std::string_view title = {}, TModule* module = nullptr);
  ~TWindow() override;
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  TWindow* Parent() const { return parent_; }
  // Moves the window under another parent (a frame adopts its client).
  void SetParent(TWindow* parent);
  // The module whose resources the window uses (its own, a parent's, or null
  // for the program's).
  TModule* GetModule() const;
  // The application the window belongs to: set on the main window and found
  // through the parents of every other window; null for windows outside it.
  TApplication* GetApplication() const;

  // Creates the window on the screen; SetupWindow runs once it exists (and its
  // controls, for a dialog). False when it cannot be created.
  virtual bool Create();
  bool IsCreated() const { return created_; }
  // Removes the window from the screen; the object stays. Children go too.
  virtual void Destroy(int returnValue = 0);
  // Closes the window as the user's close request does: destroys it (a frame
  // that is the application's main window ends the message loop).
  virtual void CloseWindow(int returnValue = 0);

  void Show(int showCommand);
  bool IsVisible() const { return visible_; }

  const std::string& GetCaption() const { return caption_; }
  void SetCaption(std::string_view caption);

  // Placement (pixels); may be set before the window is created.
  void MoveWindow(int x, int y);
  void MoveWindow(int x, int y, int width, int height);
  const WindowRect& GetWindowRect() const { return rect_; }

  // Bringing the window to the user: activation and the foreground.
  void SetActiveWindow();
  void SetForegroundWindow();

  // A message box owned by this window.
  int MessageBox(std::string_view text, std::string_view caption, unsigned type = kMbOk);

  // Sends a command as a control of this window would: this window's response
  // table, then its parents', then the application's. False when nobody
  // handles it.
  bool HandleCommand(int commandId);

  const std::vector<TWindow*>& Children() const { return children_; }

  // Files dropped onto the window from a file manager, full paths in program
  // form in the order given; the default passes them over.
  virtual void FilesDropped(const std::vector<std::string>& files) { (void)files; }

  // Set by TApplication::SetMainWindow.
  void SetApplication(TApplication* application) { application_ = application; }

 protected:
  // Runs once the window (and its controls) exist.
  virtual void SetupWindow() {}
  // The window's size, once it is known, when created by a derived class.
  void SetWindowRectQuietly(const WindowRect& rect) { rect_ = rect; }
  void SetCaptionQuietly(std::string_view caption) { caption_ = caption; }
  void MarkCreated(bool created) { created_ = created; }
  void MarkVisible(bool visible) { visible_ = visible; }

 private:
  void detachChild(TWindow* child);

  TWindow* parent_;
  TModule* module_;
  TApplication* application_ = nullptr;
  std::string caption_;
  WindowRect rect_;
  bool created_ = false;
  bool visible_ = false;
  std::vector<TWindow*> children_;  // not owned; a child leaves the list when it is destroyed
};

// One control of a dialog as it is on the screen: its template and its text.
struct DialogControl {
  ControlTemplate source;
  std::string text;  // Shift-JIS
  // A progress bar's range (0 to rangeMax) and position, as the bar's
  // range and position messages set them; 0 for other controls.
  int rangeMax = 0;
  int position = 0;
  // The tip shown while the pointer rests on the control (Shift-JIS); empty
  // for none.
  std::string tip;
};

class TDialog : public TWindow {
 public:
  // A dialog built from dialog resource `resourceId` of the module (null: the
  // program's resources).
  TDialog(TWindow* parent, int resourceId, TModule* module = nullptr);
  ~TDialog() override;

  int GetResourceId() const { return resourceId_; }
  // The template, or null when the module has no such dialog.
  const DialogTemplate* GetTemplate() const { return template_; }

  // Modal: creates the dialog, runs it until it is closed and returns the
  // value it was closed with (kIdOk, kIdCancel, ...); -1 when it cannot be
  // created.
  int Execute();
  bool IsModal() const { return modal_; }

  // Modeless creation (and creation as a frame's client).
  bool Create() override;
  void Destroy(int returnValue = 0) override;
  // A modal dialog ends with returnValue; a frame's client closes its frame;
  // any other modeless dialog is destroyed.
  void CloseWindow(int returnValue = 0) override;

  // Command 1 (OK) and command 2 (cancel) close the dialog with that value.
  bool Find(int commandId) override;
  virtual void CmOk();
  virtual void CmCancel();

  // The controls with their current texts, in template order (empty until
  // the dialog is created).
  const std::vector<DialogControl>& Controls() const { return controls_; }
  // The first control with id, or null.
  const DialogControl* FindControl(int controlId) const;
  // Sets a control's text; false when there is no such control.
  bool SetControlText(int controlId, std::string_view text);
  // Sets a progress bar's range (0 to rangeMax, the position back to 0) or
  // its position (kept within the range); false when there is no such bar.
  // The backend is told of each call, so that it can draw the window anew.
  bool SetControlRange(int controlId, int rangeMax);
  bool SetControlPosition(int controlId, int position);
  // Sets the tip of a control (empty: none); false when there is no such
  // control. Consoles show no tips.
  bool SetControlTip(int controlId, std::string_view text);
  // A static control double-clicked with the mouse (a static that notifies
  // its window); the default passes it over.
  virtual void ControlDoubleClicked(int controlId) { (void)controlId; }

  // For backends: whether a modal run has ended, and with which value.
  bool ModalEnded() const { return modalResult_.has_value(); }
  int ModalResult() const { return modalResult_.value_or(-1); }

 private:
  int resourceId_;
  const DialogTemplate* template_;
  std::vector<DialogControl> controls_;
  bool modal_ = false;
  std::optional<int> modalResult_;
};

// A frame window around a client window (the main dialog).
class TFrameWindow : public TWindow {
 public:
  // The frame owns its client. With shrinkToClient the frame is sized to fit
  // the client.
  TFrameWindow(TWindow* parent, std::string_view title, std::unique_ptr<TWindow> client, bool shrinkToClient = false,
               TModule* module = nullptr);
  ~TFrameWindow() override;

  TWindow* GetClientWindow() const { return client_.get(); }
  bool Create() override;
  void Destroy(int returnValue = 0) override;

  // Icon resource iconId of module (null: the program's resources); false
  // when there is no such icon.
  bool SetIcon(TModule* module, int iconId);
  int GetIconId() const { return iconId_; }

 private:
  std::unique_ptr<TWindow> client_;
  bool shrinkToClient_;
  int iconId_ = 0;
};

// A static text control of a dialog, addressed by its id. It refers to the
// control of its parent; when the parent has no such control (or is gone),
// SetText does nothing and GetText gives an empty text.
class TStatic : public TWindow {
 public:
  TStatic(TWindow* parent, int resourceId, std::size_t textLimit = 0);

  int GetId() const { return id_; }
  void SetText(std::string_view text);
  // The current text, at most maxChars bytes, never ending inside a two-byte
  // character.
  std::string GetText(std::size_t maxChars) const;
  std::size_t GetTextLen() const;

 private:
  TDialog* dialog() const;
  int id_;
  std::size_t textLimit_;
};

// The standard open-file dialog.
class TOpenSaveDialog {
 public:
  // The dialog's data record: what the caller presets and what it gets back.
  struct TData {
    unsigned long Flags = 0;
    // Pairs of description and pattern, each ended by '|', e.g.
    // "KIRO-L1 mecha(*.FSC)|*.FSC|"; a pattern may list several, split by ';'.
    std::string Filter;
    std::string CustomFilter;
    std::string InitialDir;  // empty: the current directory
    std::string DefExt;      // without the dot; empty: none
    // In: the file name field's preset (empty: none). Out, when confirmed:
    // the chosen file's full path in program form.
    std::string FileName;
    // Out, when confirmed: every chosen file, FileName first. A backend that
    // lets pick only one (or a dialog without kOfnAllowMultiSelect) gives one.
    std::vector<std::string> FileNames;
    std::string Title;
    std::size_t MaxPath = 260;  // capacity of FileName, terminator included
  };

  TOpenSaveDialog(TWindow* parent, TData& data) : parent_(parent), data_(data) {}
  virtual ~TOpenSaveDialog() = default;

  // kIdOk (1) when the user confirmed a file, kIdCancel (2) otherwise.
  virtual int Execute() = 0;

  TWindow* Parent() const { return parent_; }
  TData& Data() { return data_; }

 private:
  TWindow* parent_;
  TData& data_;
};

class TFileOpenDialog : public TOpenSaveDialog {
 public:
  TFileOpenDialog(TWindow* parent, TData& data) : TOpenSaveDialog(parent, data) {}
  int Execute() override;
};

class TApplication : public TModule {
 public:
  explicit TApplication(std::string_view name);
  ~TApplication() override;

  // Creates the main window (InitMainWindow), shows it with nCmdShow and runs
  // the message loop until the main window is closed. Returns 0, or -1 when
  // no main window could be created.
  virtual int Run();
  // The main-window creation hook; the default creates none.
  virtual void InitMainWindow() {}

  // The application owns its main window.
  void SetMainWindow(std::unique_ptr<TFrameWindow> window);
  TFrameWindow* GetMainWindow() const { return mainWindow_.get(); }

  // Response-table lookup for commands no window handled; the default has
  // none.
  virtual bool Find(int commandId);

  int MessageBox(TWindow* owner, std::string_view text, std::string_view caption, unsigned type = kMbOk);

  // Lets the application process, in its normal way, messages that arrived
  // while a waiting loop ran.
  void PumpWaitingMessages();

  // Show command for the main window.
  int nCmdShow = kSwShowNormal;

 private:
  std::unique_ptr<TFrameWindow> mainWindow_;
};

// One button of a message box, for every backend to draw.
struct MessageBoxButton {
  int answer = 0;          // kIdYes, ...
  std::string_view word;   // "Yes": the console shows "(Y)es" and takes its first letter
  // The graphical button's label as the catalogs hold it (a literal: show
  // tr(label.data())), '&' before its keyboard letter.
  std::string_view label;
  bool operator==(const MessageBoxButton&) const = default;
};

// The buttons of a message-box type, left to right; the first is the default.
const std::vector<MessageBoxButton>& messageBoxButtons(unsigned type);
// The answer Escape and the close button give: Cancel where the box has it, OK
// when OK is its only button, none otherwise (the box stays open).
std::optional<int> messageBoxEscapeAnswer(unsigned type);

// A message box: owner may be null. Returns the answer (kIdYes, ...).
int messageBox(TWindow* owner, std::string_view text, std::string_view caption, unsigned type = kMbOk);

ScreenSize screenSize();

// The show command the program was started with, if its start-up information
// carries one.
std::optional<int> startupShowCommand();

// A simple beep.
void beep();

// What a waiting loop removed from this program's queue (platform-specific
// messages reduced to what the chooser wait looks at): left-button presses in
// this program's windows, and whether one of them was activated from another
// window. Everything else is dropped, so input to the program is lost.
struct WaitingMessages {
  int clicks = 0;
  bool activated = false;
  bool userReached() const { return clicks > 0 || activated; }
};
WaitingMessages pumpWaitingMessages(TWindow* owner);

// Brings the first top-level window of the process to the front; false when
// it has none (or the backend cannot tell).
bool bringProcessWindowToFront(long processId);

// Dialog units of a template to pixels (font-dependent base units).
WindowRect dialogUnitsToPixels(const DialogTemplate& dialog, int x, int y, int width, int height);

}  // namespace platform
