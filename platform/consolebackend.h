// The console backend: windows and dialogs drawn as text on an output stream
// (UTF-8) and answers read line by line from an input stream (UTF-8). Its
// protocol is fixed because users script it:
//
// - The main window prints the non-empty static texts of its client dialog
//   one per line (the outcome of the last conversion), its caption, then each
//   push button of its client dialog in template order as "  N. text", then
//   "> ". A number N presses the
//   N-th button, "#ID" sends command ID, an empty line lists the buttons
//   again, an unknown one ("x", "0", a number past the last button) says
//   "Answer 1, 2 or 3." first; the end of input sends command 2.
// - A modal dialog prints its caption, its static texts one per line and its
//   buttons; any line (or the end of input) presses its default button.
// - A message box prints "[caption]", the text and the choices of its type,
//   e.g. "(Y)es / (N)o / (C)ancel > ", the choices prefixed by "(!) " for the
//   exclamation icon. An answer is the first letter of a line, any case; a box
//   with OK alone also takes an empty line. Any other line says which answers
//   the box takes ("Answer y, n or c.") and asks again. The end of input
//   answers Cancel if the box has it, else No, else OK.
// - The open-file dialog prints the title, the filter's first description,
//   the folder and its numbered entries (subfolders, then files matching the
//   filter's pattern), then "File name > " ("File name [NAME] > " with a
//   preset name). Folders and names are shown as host paths ('/'). A number
//   picks an entry ("There is no entry N." for one it does not have), ".."
//   goes up, other text is a file name (absolute or relative to the folder,
//   '/' or '\'). An empty line takes the preset name, and cancels where there
//   is none; the end of input cancels.
// - The last prompt before the program ends is followed by a line feed where
//   the answer's echo did not end its line (input not from the terminal).
// - A modeless dialog prints its caption when shown and one line per text
//   set: "label: text", the label being the static to its left on its row.
//   A progress bar prints nothing.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "platform/uibackend.h"

namespace platform {

class ConsoleBackend : public UiBackend {
 public:
  // The screen the console reports: a fixed 1024x768.
  static constexpr ScreenSize kDefaultScreen{1024, 768};

  // discardPendingInput, when given, is called by every waiting-loop pump
  // (for a terminal: throw away what was typed meanwhile).
  ConsoleBackend(std::istream& input, std::ostream& output, std::function<void()> discardPendingInput = {},
                 ScreenSize screen = kDefaultScreen);
  // Ends the line of a prompt still open.
  ~ConsoleBackend() override;

  // Whether the terminal echoes each answer on the console, ending the
  // prompt's line itself (standard input and output both the terminal).
  void setInputEchoed(bool echoed);

  void windowCreated(TWindow& window) override;
  void windowDestroyed(TWindow& window) override;
  void windowShown(TWindow& window, int showCommand) override;
  void windowMoved(TWindow& window) override;
  void captionSet(TWindow& window) override;
  void iconSet(TWindow& window, int iconId) override;
  void windowActivated(TWindow& window, bool foreground) override;
  void controlTextSet(TDialog& dialog, std::size_t controlIndex) override;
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

 private:
  // The next input line converted to Shift-JIS, without its line break; none
  // at the end of input.
  std::optional<std::string> readLine();
  void print(std::string_view sjisText);
  // Prints a text that waits for an answer on its line.
  void prompt(std::string_view sjisText);
  // A line feed when the last thing printed was a prompt whose line nothing
  // ended.
  void endPromptLine();
  void flush();

  std::istream& input_;
  std::ostream& output_;
  std::function<void()> discardPendingInput_;
  ScreenSize screen_;
  bool inputEnded_ = false;
  bool inputEchoed_ = false;
  bool promptOpen_ = false;
};

// The console backend on standard input and output, discarding typed-ahead
// input during waits when standard input is a terminal.
ConsoleBackend& standardConsoleBackend();

}  // namespace platform
