// The script backend: queued answers and the record of what was shown.
#include "tests/support/scriptbackend.h"

#include <algorithm>
#include <cstdio>

#include "platform/sjis.h"

namespace platform {

namespace {

// Plays the user for the program under test and keeps a record of what it showed. Tests queue
// answers in answers_; message boxes, file dialogs and command loops remove them from the front
// through take(), which throws ScriptError when the next one does not fit. The queue must
// therefore follow the order in which the program asks. Notifications and requests append to
// events_, and describe() turns those events into the lines of transcript(), which is also
// attached to the errors from take().
const char* kindName(UiEvent::Kind kind) {
  switch (kind) {
    case UiEvent::Kind::WindowCreated: return "WindowCreated";
    case UiEvent::Kind::WindowDestroyed: return "WindowDestroyed";
    case UiEvent::Kind::WindowShown: return "WindowShown";
    case UiEvent::Kind::WindowHidden: return "WindowHidden";
    case UiEvent::Kind::WindowMoved: return "WindowMoved";
    case UiEvent::Kind::CaptionSet: return "CaptionSet";
    case UiEvent::Kind::IconSet: return "IconSet";
    case UiEvent::Kind::Activated: return "Activated";
    case UiEvent::Kind::TextSet: return "TextSet";
    case UiEvent::Kind::TipSet: return "TipSet";
    case UiEvent::Kind::Command: return "Command";
    case UiEvent::Kind::DialogRun: return "DialogRun";
    case UiEvent::Kind::MessageBox: return "MessageBox";
    case UiEvent::Kind::OpenFileDialog: return "OpenFileDialog";
    case UiEvent::Kind::Beep: return "Beep";
    case UiEvent::Kind::WaitPump: return "WaitPump";
    case UiEvent::Kind::ProcessWindowFront: return "ProcessWindowFront";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler can
  // warn when a new kind is left out.
  return "?";
}

std::string hex(unsigned long value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%lx", value);
  return text;
}

// Texts are held in Shift JIS and shown in UTF-8, so that transcripts can be read on the host. The
// quotes make an empty text visible as ''.
std::string quoted(std::string_view sjisText) { return "'" + toUtf8(sjisText) + "'"; }

// The answers of a message-box type's buttons.
std::vector<int> answersOf(unsigned type) {
  std::vector<int> answers;
  for (const MessageBoxButton& button : messageBoxButtons(type)) answers.push_back(button.answer);
  return answers;
}

}  // namespace

// Tries the specific classes first and falls back to the caption. Dialogs and static controls are
// named by id, so their names stay the same when their text changes. A null window, such as the
// owner of an ownerless message box, gives "none".
std::string describeWindow(const TWindow* window) {
  if (window == nullptr) return "none";
  if (const auto* dialog = dynamic_cast<const TDialog*>(window)) return "dialog " + std::to_string(dialog->GetResourceId());
  if (const auto* control = dynamic_cast<const TStatic*>(window)) return "static " + std::to_string(control->GetId());
  if (dynamic_cast<const TFrameWindow*>(window) != nullptr) return "frame " + quoted(window->GetCaption());
  return "window " + quoted(window->GetCaption());
}

// Each line starts with the kind's name, followed by the fields that kind fills in: showing dialog
// 256 with command 1 gives "WindowShown dialog 256 show=1". Tests that compare transcripts depend
// on this exact wording.
std::string describe(const UiEvent& event) {
  std::string text = kindName(event.kind);
  // Uses the id and caption copied into the event, never event.window, because the window may be
  // gone by the time the event is described. An id of 0 means the event has no dialog id, so the
  // caption serves instead.
  auto window = [&]() { return event.resourceId != 0 ? "dialog " + std::to_string(event.resourceId) : quoted(event.caption); };
  switch (event.kind) {
    case UiEvent::Kind::WindowCreated:
    case UiEvent::Kind::WindowDestroyed:
    case UiEvent::Kind::WindowHidden:
      return text + " " + window();
    case UiEvent::Kind::WindowShown:
      return text + " " + window() + " show=" + std::to_string(event.value);
    case UiEvent::Kind::WindowMoved:
      return text + " " + window() + " " + std::to_string(event.rect.x) + "," + std::to_string(event.rect.y) + " " +
             std::to_string(event.rect.width) + "x" + std::to_string(event.rect.height);
    case UiEvent::Kind::CaptionSet:
      return text + " " + window() + " " + quoted(event.text);
    case UiEvent::Kind::IconSet:
      return text + " " + window() + " icon=" + std::to_string(event.value);
    case UiEvent::Kind::Activated:
      return text + " " + window() + (event.value != 0 ? " foreground" : "");
    case UiEvent::Kind::TextSet:
    case UiEvent::Kind::TipSet:
      return text + " " + window() + " control=" + std::to_string(event.controlId) + " " + quoted(event.text);
    case UiEvent::Kind::Command:
      return text + " " + window() + " id=" + std::to_string(event.value);
    case UiEvent::Kind::DialogRun:
      return text + " " + window();
    case UiEvent::Kind::MessageBox:
      return text + " owner=" + event.ownerName + " caption=" + quoted(event.caption) +
             " type=" + hex(event.type) + " answer=" + std::to_string(event.value) + " text=" + quoted(event.text);
    // The dialog's data was copied before the answer was applied, so "name" is the file name the
    // program proposed and "chosen" is the one the script picked.
    case UiEvent::Kind::OpenFileDialog:
      return text + " owner=" + event.ownerName + " title=" + quoted(event.openFile.Title) +
             " flags=" + hex(event.openFile.Flags) + " filter=" + quoted(event.openFile.Filter) +
             " dir=" + quoted(event.openFile.InitialDir) + " ext=" + quoted(event.openFile.DefExt) +
             " name=" + quoted(event.openFile.FileName) + " result=" + std::to_string(event.value) +
             " chosen=" + quoted(event.text);
    case UiEvent::Kind::Beep:
      return text;
    case UiEvent::Kind::WaitPump:
      return text + " owner=" + event.ownerName + " clicks=" + std::to_string(event.value) +
             (event.activated ? " activated" : "");
    case UiEvent::Kind::ProcessWindowFront:
      return text + " process=" + std::to_string(event.value);
  }
  return text;
}

// --- Answers

void ScriptBackend::answerMessageBox(int answer) { answers_.push_back({Answer::Kind::MessageBox, answer}); }

// The name is handed to the program unchanged and is shown through quoted(), so it should be in
// Shift JIS like the other texts.
void ScriptBackend::answerOpenFile(std::string fileName) {
  Answer answer{Answer::Kind::OpenFile, kIdOk};
  answer.fileName = std::move(fileName);
  answers_.push_back(std::move(answer));
}

// Cancelling is a kind of its own, which take() accepts wherever an open-file choice is asked for.
void ScriptBackend::cancelOpenFile() { answers_.push_back({Answer::Kind::CancelOpenFile, kIdCancel}); }

void ScriptBackend::sendCommand(int commandId) { answers_.push_back({Answer::Kind::Command, commandId}); }

// One entry serves one pump, which reports all these clicks and the activation together. Until it
// is pumped it stays at the front, and any other request fails on it.
void ScriptBackend::queueWaitingMessages(int clicks, bool activated) {
  Answer answer{Answer::Kind::WaitingMessages, clicks};
  answer.activated = activated;
  answers_.push_back(answer);
}

// Writes one line per answer, next one first. The result is empty once everything has been used,
// and take() cuts out the first line for its error message.
std::string ScriptBackend::describePendingAnswers() const {
  std::string text;
  for (const Answer& answer : answers_) {
    switch (answer.kind) {
      case Answer::Kind::MessageBox: text += "message box answer " + std::to_string(answer.value); break;
      case Answer::Kind::OpenFile: text += "open-file choice " + quoted(answer.fileName); break;
      case Answer::Kind::CancelOpenFile: text += "open-file cancel"; break;
      case Answer::Kind::Command: text += "command " + std::to_string(answer.value); break;
      case Answer::Kind::WaitingMessages:
        text += "waiting messages clicks=" + std::to_string(answer.value) + (answer.activated ? " activated" : "");
        break;
    }
    text += "\n";
  }
  return text;
}

// Removes and returns the next answer if it fits the kind asked for. Otherwise it throws and
// leaves the queue as it was. It never searches further back, so a request the script did not
// foresee shows up at once. The request text is used only in the error.
ScriptBackend::Answer ScriptBackend::take(Answer::Kind kind, const std::string& request) {
  // The check for an empty queue has to come first, because front() may not be called on an empty
  // one. A cancel fits an open-file request, but no other mismatch is let through.
  bool fits = !answers_.empty() &&
              (answers_.front().kind == kind ||
               (kind == Answer::Kind::OpenFile && answers_.front().kind == Answer::Kind::CancelOpenFile));
  if (!fits) {
    std::string message;
    if (answers_.empty()) {
      message = "no scripted answer for " + request;
    } else {
      std::string pending = describePendingAnswers();
      message = "the next scripted answer (" + pending.substr(0, pending.find('\n')) + ") does not fit " + request;
    }
    throw ScriptError(message + "\nevents so far:\n" + transcript());
  }
  // Moved out before the pop, which destroys the entry.
  Answer answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

// --- Results

std::vector<UiEvent> ScriptBackend::eventsOf(UiEvent::Kind kind) const {
  std::vector<UiEvent> found;
  for (const UiEvent& event : events_) {
    if (event.kind == kind) found.push_back(event);
  }
  return found;
}

// Returns every text given to controls with this id, oldest first and with repeats. The dialog is
// not looked at, so controls of different dialogs sharing an id are mixed.
std::vector<std::string> ScriptBackend::textsSet(int controlId) const {
  std::vector<std::string> texts;
  for (const UiEvent& event : events_) {
    if (event.kind == UiEvent::Kind::TextSet && event.controlId == controlId) texts.push_back(event.text);
  }
  return texts;
}

std::string ScriptBackend::transcript() const {
  std::string text;
  for (const UiEvent& event : events_) text += describe(event) + "\n";
  return text;
}

// Clears the settings as well as the queue and the record, so that a screen size or a process
// window set up by one case does not reach the next.
void ScriptBackend::reset() {
  answers_.clear();
  events_.clear();
  screen_ = ScreenSize{1024, 768};
  startupShow_.reset();
  processWindowPresent_ = false;
}

// Copies the window's caption, rectangle and dialog id as they are now, so later changes do not
// alter the record. Callers fill in the remaining fields through the returned reference at once,
// since adding another event may invalidate it.
UiEvent& ScriptBackend::record(UiEvent::Kind kind, const TWindow* window) {
  UiEvent event{kind};
  event.window = window;
  if (window != nullptr) {
    if (const auto* dialog = dynamic_cast<const TDialog*>(window)) event.resourceId = dialog->GetResourceId();
    event.caption = window->GetCaption();
    event.rect = window->GetWindowRect();
  }
  events_.push_back(std::move(event));
  return events_.back();
}

// --- Notifications

void ScriptBackend::windowCreated(TWindow& window) { record(UiEvent::Kind::WindowCreated, &window); }
// The window must still be whole when this is called, because record() reads its caption and
// rectangle. The pointer left in the event afterwards serves only to tell windows apart.
void ScriptBackend::windowDestroyed(TWindow& window) { record(UiEvent::Kind::WindowDestroyed, &window); }

// A hide command is recorded as its own kind, so a test looking for WindowShown events does not
// find it.
void ScriptBackend::windowShown(TWindow& window, int showCommand) {
  UiEvent& event =
      record(showCommand == kSwHide ? UiEvent::Kind::WindowHidden : UiEvent::Kind::WindowShown, &window);
  event.value = showCommand;
}

void ScriptBackend::windowMoved(TWindow& window) { record(UiEvent::Kind::WindowMoved, &window); }

// record() runs after the change, so for a window without a dialog id the new caption appears
// twice in the transcript line, as its name and as its text.
void ScriptBackend::captionSet(TWindow& window) {
  UiEvent& event = record(UiEvent::Kind::CaptionSet, &window);
  event.text = window.GetCaption();
}

void ScriptBackend::iconSet(TWindow& window, int iconId) { record(UiEvent::Kind::IconSet, &window).value = iconId; }

void ScriptBackend::windowActivated(TWindow& window, bool foreground) {
  record(UiEvent::Kind::Activated, &window).value = foreground ? 1 : 0;
}

// The index is the control's place in the dialog. The event keeps the control's id instead, which
// is what textsSet() searches for.
void ScriptBackend::controlTextSet(TDialog& dialog, std::size_t controlIndex) {
  const DialogControl& control = dialog.Controls()[controlIndex];
  UiEvent& event = record(UiEvent::Kind::TextSet, &dialog);
  event.controlId = control.source.id;
  event.text = control.text;
}

void ScriptBackend::controlTipSet(TDialog& dialog, std::size_t controlIndex) {
  const DialogControl& control = dialog.Controls()[controlIndex];
  UiEvent& event = record(UiEvent::Kind::TipSet, &dialog);
  event.controlId = control.source.id;
  event.text = control.tip;
}

// The only source of Command events: the loops below take commands from the script without
// recording them.
void ScriptBackend::commandSent(TWindow& window, int commandId) {
  record(UiEvent::Kind::Command, &window).value = commandId;
}

// --- Waiting for the user

int ScriptBackend::runMessageLoop(TApplication& application) {
  for (;;) {
    // Looked up anew each round, because the last command may have destroyed the main window.
    // Answers still queued at that point stay there, where describePendingAnswers() shows them.
    TFrameWindow* main = application.GetMainWindow();
    if (main == nullptr || !main->IsCreated()) return 0;
    // The client window, when there is one, gets the command in place of the frame around it.
    TWindow* target = main->GetClientWindow() != nullptr ? main->GetClientWindow() : main;
    // A script that runs out while the window still exists ends in a ScriptError instead of a
    // hang, so its last command has to be one that closes the window.
    Answer answer = take(Answer::Kind::Command, "a command for the main window " + describeWindow(main));
    target->HandleCommand(answer.value);
  }
}

// Feeds commands to the dialog until one of them ends it; a dialog that has already ended uses
// none. A command may itself open a message box, whose answer must then be queued right after that
// command.
void ScriptBackend::runModalDialog(TDialog& dialog) {
  record(UiEvent::Kind::DialogRun, &dialog);
  while (!dialog.ModalEnded()) {
    Answer answer = take(Answer::Kind::Command, "a command for the modal " + describeWindow(&dialog));
    dialog.HandleCommand(answer.value);
  }
}

int ScriptBackend::messageBox(TWindow* owner, std::string_view text, std::string_view caption, unsigned type) {
  UiEvent event{UiEvent::Kind::MessageBox};
  event.owner = owner;
  event.ownerName = describeWindow(owner);
  event.caption = std::string(caption);
  event.text = std::string(text);
  event.type = type;
  // Recorded before the answer is taken, so that if take() throws, the transcript in the error
  // already includes this box. The answer is filled in afterwards.
  events_.push_back(event);
  std::size_t index = events_.size() - 1;

  std::string request = "the message box " + quoted(text);
  Answer answer = take(Answer::Kind::MessageBox, request);
  std::vector<int> allowed = answersOf(type);
  // A script may only choose a button the box really has; any other value would send the program
  // down a path no user could reach. The answer has already left the queue when this throws.
  if (std::find(allowed.begin(), allowed.end(), answer.value) == allowed.end()) {
    throw ScriptError("scripted answer " + std::to_string(answer.value) + " is not a button of " + request +
                      " (type " + hex(type) + ")");
  }
  events_[index].value = answer.value;
  return answer.value;
}

// On a choice, writes the file name into data and returns kIdOk. On a cancel, data stays as the
// caller passed it. As with message boxes, the event is recorded before the answer is taken.
int ScriptBackend::openFileDialog(TWindow* parent, TOpenSaveDialog::TData& data) {
  UiEvent event{UiEvent::Kind::OpenFileDialog};
  event.owner = parent;
  event.ownerName = describeWindow(parent);
  event.openFile = data;
  events_.push_back(event);
  std::size_t index = events_.size() - 1;

  Answer answer = take(Answer::Kind::OpenFile, "the open-file dialog " + quoted(data.Title));
  if (answer.kind == Answer::Kind::CancelOpenFile) {
    events_[index].value = kIdCancel;
    return kIdCancel;
  }
  data.FileName = answer.fileName;
  events_[index].value = kIdOk;
  events_[index].text = answer.fileName;
  return kIdOk;
}

void ScriptBackend::beep() { record(UiEvent::Kind::Beep, nullptr); }

WaitingMessages ScriptBackend::pumpWaitingMessages(TWindow* owner) {
  // Waiting loops pump an unknown number of times; only pumps that find
  // scripted messages are recorded.
  if (answers_.empty() || answers_.front().kind != Answer::Kind::WaitingMessages) return {};
  // The front entry was matched just above, so this take() cannot throw. With anything else at the
  // front the pump returns an empty result and leaves that answer for the request it belongs to.
  Answer answer = take(Answer::Kind::WaitingMessages, "a waiting-loop pump");
  UiEvent& event = record(UiEvent::Kind::WaitPump, nullptr);
  event.owner = owner;
  event.ownerName = describeWindow(owner);
  event.value = answer.value;
  event.activated = answer.activated;
  return WaitingMessages{answer.value, answer.activated};
}

// Moves no real window: it notes the process id and returns the presence the test has set, which
// is false after reset().
bool ScriptBackend::bringProcessWindowToFront(long processId) {
  record(UiEvent::Kind::ProcessWindowFront, nullptr).value = static_cast<int>(processId);
  return processWindowPresent_;
}

}  // namespace platform
