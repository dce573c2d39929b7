// The script backend for tests: answers come from a queue set up in advance,
// and everything a user would have seen is recorded in order. A call that
// finds no fitting answer throws ScriptError, so a test fails loudly instead of
// blocking.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/uibackend.h"

namespace platform {

class ScriptError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

struct UiEvent {
  enum class Kind {
    WindowCreated,
    WindowDestroyed,
    WindowShown,   // showCommand
    WindowHidden,
    WindowMoved,   // rect
    CaptionSet,    // text
    IconSet,       // value = icon id
    Activated,     // value = 1 when brought to the foreground
    TextSet,       // controlId, text
    TipSet,        // controlId, text
    Command,       // value = command id
    DialogRun,     // a modal dialog started running
    MessageBox,    // owner, caption, text, type, value = answer
    OpenFileDialog,  // owner, openFile (as passed in), value = result, text = file name returned
    Beep,
    WaitPump,        // owner, value = clicks, activated
    ProcessWindowFront,  // value = process id
  };

  UiEvent() = default;
  explicit UiEvent(Kind eventKind) : kind(eventKind) {}

  Kind kind = Kind::WindowCreated;
  const TWindow* window = nullptr;  // the window concerned (identity only; it may be gone)
  const TWindow* owner = nullptr;   // owner of a message box or dialog (identity only; it may be gone)
  std::string ownerName;            // describeWindow(owner) at the time, for transcripts
  int resourceId = 0;               // the window's dialog resource, 0 for other windows
  int controlId = 0;
  int value = 0;
  unsigned type = 0;
  bool activated = false;
  std::string caption;  // window caption at the time, or the message box's caption
  std::string text;
  WindowRect rect;
  TOpenSaveDialog::TData openFile;
};

// One line per event, for failure messages and readable assertions, e.g.
// "MessageBox owner=dialog 256 caption=... type=0x3 answer=6 text=...".
std::string describe(const UiEvent& event);
std::string describeWindow(const TWindow* window);

class ScriptBackend : public UiBackend {
 public:
  ScriptBackend() = default;
  ~ScriptBackend() override = default;

  // --- Answers, consumed in the order queued.
  // The answer of the next message box (kIdYes, kIdNo, kIdCancel, kIdOk ...);
  // it must be one of the box's buttons.
  void answerMessageBox(int answer);
  // The next open-file dialog: confirmed with fileName (program form, given
  // back as the dialog's result path unchanged) ...
  void answerOpenFile(std::string fileName);
  // ... or cancelled.
  void cancelOpenFile();
  // A command the user gives the window that waits next: the main window's
  // message loop or a modal dialog.
  void sendCommand(int commandId);
  // What the next waiting-loop pump finds. A pump with no such answer at the
  // front of the queue finds nothing (waiting loops pump many times).
  void queueWaitingMessages(int clicks, bool activated = false);

  // --- Settings.
  void setScreenSize(ScreenSize size) { screen_ = size; }
  void setStartupShowCommand(std::optional<int> command) { startupShow_ = command; }
  // What bringProcessWindowToFront reports (the process has a window).
  void setProcessWindowPresent(bool present) { processWindowPresent_ = present; }

  // --- Results.
  const std::vector<UiEvent>& events() const { return events_; }
  std::vector<UiEvent> eventsOf(UiEvent::Kind kind) const;
  std::vector<UiEvent> messageBoxes() const { return eventsOf(UiEvent::Kind::MessageBox); }
  std::vector<UiEvent> openFileDialogs() const { return eventsOf(UiEvent::Kind::OpenFileDialog); }
  // Texts set on control controlId of any dialog, in order.
  std::vector<std::string> textsSet(int controlId) const;
  std::string transcript() const;  // describe() of every event, one per line
  std::size_t pendingAnswers() const { return answers_.size(); }
  std::string describePendingAnswers() const;
  // Forgets answers, events and settings.
  void reset();

  // --- UiBackend.
  void windowCreated(TWindow& window) override;
  void windowDestroyed(TWindow& window) override;
  void windowShown(TWindow& window, int showCommand) override;
  void windowMoved(TWindow& window) override;
  void captionSet(TWindow& window) override;
  void iconSet(TWindow& window, int iconId) override;
  void windowActivated(TWindow& window, bool foreground) override;
  void controlTextSet(TDialog& dialog, std::size_t controlIndex) override;
  void controlTipSet(TDialog& dialog, std::size_t controlIndex) override;
  void commandSent(TWindow& window, int commandId) override;

  int runMessageLoop(TApplication& application) override;
  void runModalDialog(TDialog& dialog) override;
  int messageBox(TWindow* owner, std::string_view text, std::string_view caption, unsigned type) override;
  int openFileDialog(TWindow* parent, TOpenSaveDialog::TData& data) override;

  void beep() override;
  WaitingMessages pumpWaitingMessages(TWindow* owner) override;
  bool bringProcessWindowToFront(long processId) override;
  ScreenSize screenSize() override { return screen_; }
  std::optional<int> startupShowCommand() override { return startupShow_; }

 private:
  struct Answer {
    enum class Kind { MessageBox, OpenFile, CancelOpenFile, Command, WaitingMessages };
    Answer(Kind answerKind, int answerValue) : kind(answerKind), value(answerValue) {}
    Kind kind;
    int value = 0;
    bool activated = false;
    std::string fileName;
  };

  UiEvent& record(UiEvent::Kind kind, const TWindow* window);
  // The front answer, which must be of kind; throws ScriptError naming what
  // was asked (`request`) otherwise.
  Answer take(Answer::Kind kind, const std::string& request);

  std::deque<Answer> answers_;
  std::vector<UiEvent> events_;
  ScreenSize screen_{1024, 768};
  std::optional<int> startupShow_;
  bool processWindowPresent_ = false;
};

}  // namespace platform
