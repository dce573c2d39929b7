// The console backend: dialogs as text on a stream, answers read as lines.
#include "platform/consolebackend.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <vector>

#include "platform/filefilter.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/sjis.h"
#include "platform/translation.h"

namespace platform {

namespace {

// Runs the program's dialogs over a pair of text streams, with Shift-JIS text inside and UTF-8
// outside; readLine and print are where the two meet. The waiting methods share one shape: print
// what there is to choose from, prompt, read a line, then act on it or ask again. promptOpen_ ties
// them together: prompt sets it, printing any text clears it, and endPromptLine adds a line feed
// only while it is set. inputEnded_ stays set once reading fails, so every waiting loop needs a
// way out that takes no further answer.
bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }

// The result is a view into the caller's string, which has to outlive it; a text of blanks alone
// comes back empty.
std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A decimal number of at most nine digits, nothing else.
std::optional<int> parseNumber(std::string_view text) {
  // Nine digits give at most 999999999, which fits a 32-bit int, so the sum below cannot overflow.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  return value;
}

// A decimal number of at most nine digits, possibly negative.
std::optional<int> parseSignedNumber(std::string_view text) {
  // Only one sign is taken off: "-5" gives -5, while "--5" and "-" alone are refused by
  // parseNumber.
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  std::optional<int> value = parseNumber(text);
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

// "#ID": a command id, possibly negative.
std::optional<int> parseCommand(std::string_view text) {
  if (text.size() < 2 || text.front() != '#') return std::nullopt;
  return parseSignedNumber(text.substr(1));
}

// "a", "a or b", "a, b or c", in Shift-JIS.
std::string listOfChoices(const std::vector<std::string>& choices) {
  std::string text;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // Builds from the left: "1", then "1, 2", then "1, 2 or 3". An empty list gives an empty text.
    if (i == 0) {
      text = choices[i];
    } else if (i + 1 == choices.size()) {
      // TRANSLATORS: the last two of the answers a prompt takes: "1, 2 or 3".
      text = formatText(trSjis("%s or %s"), text.c_str(), choices[i].c_str());
    } else {
      // TRANSLATORS: two of the answers a prompt takes, more following.
      text = formatText(trSjis("%s, %s"), text.c_str(), choices[i].c_str());
    }
  }
  return text;
}

// The hint after an answer the prompt does not take.
std::string answerHint(const std::vector<std::string>& choices) {
  // TRANSLATORS: %s lists the answers: "1, 2 or 3", "y, n or c".
  return formatText(trSjis("Answer %s."), listOfChoices(choices).c_str()) + "\n";
}

// The pointers lead into the dialog's own control list, so they must not be used after a command
// that may destroy the window. A window that is no dialog has no buttons here.
std::vector<const DialogControl*> buttonsOf(const TWindow& window) {
  std::vector<const DialogControl*> buttons;
  const auto* dialog = dynamic_cast<const TDialog*>(&window);
  if (dialog == nullptr) return buttons;
  for (const DialogControl& control : dialog->Controls()) {
    if (isButton(control.source.kind)) buttons.push_back(&control);
  }
  return buttons;
}

// A modeless dialog of its own (not the client of a frame, not modal): the
// one kind of window whose showing and texts the console reports.
bool isReportedModeless(const TWindow& window) {
  const auto* dialog = dynamic_cast<const TDialog*>(&window);
  if (dialog == nullptr || dialog->IsModal()) return false;
  // A dialog without a frame as parent passes, and so does one whose parent frame has a different
  // client window.
  const auto* frame = dynamic_cast<const TFrameWindow*>(dialog->Parent());
  return frame == nullptr || frame->GetClientWindow() != dialog;
}

// A message-box button on the console: its word with the first letter in
// parentheses ("(Y)es"), answered by that letter in either case.
struct Choice {
  char letter;
  std::string label;
  int answer;
};

std::vector<Choice> choicesOf(unsigned type) {
  std::vector<Choice> choices;
  for (const MessageBoxButton& button : messageBoxButtons(type)) {
    const std::string word(button.word);
    // "Yes" becomes the label "(Y)es" with its folded first letter as the key. The word must not
    // be empty, since its first character is read.
    choices.push_back({foldAscii(word.front()), "(" + word.substr(0, 1) + ")" + word.substr(1), button.answer});
  }
  return choices;
}

// The answer for the end of input: Cancel if the box has it, else No, else
// OK, else its first button.
int endOfInputAnswer(const std::vector<Choice>& choices) {
  // The order of this list is the order of preference: a box with Yes and No answers No, one with
  // OK and Cancel answers Cancel.
  for (int wanted : {kIdCancel, kIdNo, kIdOk}) {
    for (const Choice& choice : choices) {
      if (choice.answer == wanted) return wanted;
    }
  }
  return choices.front().answer;
}

// Wildcard match of a file name against one pattern ('*' any run, '?' one
// character), ignoring ASCII case.
bool matchesPattern(std::string_view name, std::string_view pattern) {
  // n and p walk the name and the pattern. starPattern and starName remember the last '*' and
  // where the text after its run starts, so that a mismatch can go back and let the star take one
  // more character.
  std::size_t n = 0, p = 0;
  std::size_t starPattern = std::string_view::npos, starName = 0;
  auto charLength = [](std::string_view text, std::size_t at) {
    // A two-byte character counts as one for '?' and for a star's run; a lead byte at the very end
    // of the text counts as a single byte.
    return (isLeadByte(text[at]) && at + 1 < text.size()) ? 2 : 1;
  };
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      // The star first matches nothing. For "ab.txt" against "*.txt", '.' fails on 'a' and on 'b',
      // the run grows to "ab", and the rest then matches.
      starPattern = p++;
      starName = n;
      continue;
    }
    if (p < pattern.size() && pattern[p] == '?') {
      n += charLength(name, n);
      ++p;
      continue;
    }
    if (p < pattern.size() && foldAscii(pattern[p]) == foldAscii(name[n])) {
      ++p;
      ++n;
      continue;
    }
    if (starPattern == std::string_view::npos) return false;
    // Retries from just behind the star with its run one whole character longer, so the comparison
    // never restarts in the middle of a two-byte character.
    p = starPattern + 1;
    starName += charLength(name, starName);
    n = starName;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up here, so it matches only if nothing but stars was left of the pattern.
  return p == pattern.size();
}

// The first description and pattern list of a "description|pattern|" filter;
// every name matches when the filter names no pattern.
FileFilter firstFilter(std::string_view filter) {
  std::vector<FileFilter> pairs = parseFileFilter(filter);
  if (!pairs.empty()) return pairs.front();
  return {std::string(filter.substr(0, findFirst(filter, '|'))), {"*"}};
}

std::string withTrailingBackslash(std::string path) {
  // An empty path needs its own test: size() - 1 would wrap around to npos, the same value as "no
  // backslash found". The last byte alone is not enough to look at, since the second byte of a
  // Shift-JIS character can equal a backslash.
  if (path.empty() || lastBackslash(path) != path.size() - 1) path += '\\';
  return path;
}

// The folder above `folder` (which ends with a backslash); the folder itself
// at the root.
std::string parentFolder(const std::string& folder) {
  // Without its final backslash, "C:\A\B\" has its last one after "A", which gives "C:\A\". "C:\"
  // leaves "C:" with none, so the root is returned unchanged.
  std::string inner = folder.substr(0, folder.size() - 1);
  std::size_t slash = lastBackslash(inner);
  if (slash == std::string::npos) return folder;
  return inner.substr(0, slash + 1);
}

bool isAbsolute(std::string_view name) {
  // Either a leading backslash or a drive letter and colon will do, so "C:name" counts as absolute
  // too and is not appended to the folder shown.
  return (!name.empty() && name.front() == '\\') || (name.size() >= 2 && name[1] == ':' && !isLeadByte(name[0]));
}

}  // namespace

ConsoleBackend::ConsoleBackend(std::istream& input, std::ostream& output, std::function<void()> discardPendingInput,
                               ScreenSize screen)
    : input_(input), output_(output), discardPendingInput_(std::move(discardPendingInput)), screen_(screen) {}


// Does nothing if the prompt's line was already ended, for instance by runMessageLoop on its way
// out. The output stream must still exist at this point.
ConsoleBackend::~ConsoleBackend() { endPromptLine(); }

void ConsoleBackend::setInputEchoed(bool echoed) { inputEchoed_ = echoed; }

std::optional<std::string> ConsoleBackend::readLine() {
  // Once the input has ended it is not read again; later calls report the end at once.
  if (inputEnded_) return std::nullopt;
  std::string line;
  if (!std::getline(input_, line)) {
    inputEnded_ = true;
    return std::nullopt;
  }
  // The terminal's echo of the answer has ended the prompt's line.
  if (inputEchoed_) promptOpen_ = false;
  // Input with CR LF line ends leaves the CR behind, which would otherwise become part of a typed
  // file name.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return toSjis(line);
}

void ConsoleBackend::print(std::string_view sjisText) {
  // An empty text leaves promptOpen_ as it is, because nothing was written after the prompt.
  if (sjisText.empty()) return;
  output_ << toUtf8(sjisText);
  promptOpen_ = false;
}

void ConsoleBackend::prompt(std::string_view sjisText) {
  print(sjisText);
  flush();
  // Has to come after print, which clears the flag. The flush before it makes the prompt visible
  // before the program blocks on reading.
  promptOpen_ = true;
}

void ConsoleBackend::endPromptLine() {
  if (!promptOpen_) return;
  // print clears promptOpen_, so a second call adds no second line feed.
  print("\n");
  flush();
}

void ConsoleBackend::flush() { output_.flush(); }

// --- Notifications

void ConsoleBackend::windowCreated(TWindow&) {}
void ConsoleBackend::windowDestroyed(TWindow&) {}

void ConsoleBackend::windowShown(TWindow& window, int showCommand) {
  if (showCommand == kSwHide || !isReportedModeless(window)) return;
  print(window.GetCaption());
  print("\n");
  flush();
}

void ConsoleBackend::windowMoved(TWindow&) {}
void ConsoleBackend::captionSet(TWindow&) {}
void ConsoleBackend::iconSet(TWindow&, int) {}
void ConsoleBackend::windowActivated(TWindow&, bool) {}
void ConsoleBackend::commandSent(TWindow&, int) {}

void ConsoleBackend::controlTextSet(TDialog& dialog, std::size_t controlIndex) {
  // Texts set before the dialog is visible, such as those filled in while it is being built, are
  // not reported.
  if (!dialog.IsVisible() || !isReportedModeless(dialog)) return;
  const std::vector<DialogControl>& controls = dialog.Controls();
  const DialogControl& changed = controls[controlIndex];
  // The label: the nearest static on the same row ending left of the control.
  const DialogControl* label = nullptr;
  // Of the statics that end at or before the control's left edge, the one starting furthest right
  // wins. With the control at x 100, statics at x 10 (width 40) and x 60 (width 30) both qualify,
  // and the second is taken. The changed control is skipped because it may be a static itself.
  for (const DialogControl& control : controls) {
    if (&control == &changed || !isStatic(control.source.kind)) continue;
    if (control.source.y != changed.source.y) continue;
    if (control.source.x + control.source.width > changed.source.x) continue;
    if (label == nullptr || control.source.x > label->source.x) label = &control;
  }
  if (label != nullptr) {
    print(label->text);
    print(": ");
  }
  print(changed.text);
  print("\n");
  flush();
}

// --- Waiting for the user

int ConsoleBackend::runMessageLoop(TApplication& application) {
  bool listCaption = true;
  for (;;) {
    // Looked up afresh in each round, because the command handled in the last one may have closed
    // or replaced the main window.
    TFrameWindow* main = application.GetMainWindow();
    if (main == nullptr || !main->IsCreated()) {
      endPromptLine();
      return 0;
    }
    // Commands go to the client window if there is one, else to the frame itself, which then has
    // no buttons to list.
    TWindow* target = main->GetClientWindow() != nullptr ? main->GetClientWindow() : main;
    std::vector<const DialogControl*> buttons = buttonsOf(*target);
    std::vector<int> buttonIds;
    if (listCaption) {
      // The main window's lines (what the last conversion came to) stand
      // just before its menu.
      if (const auto* client = dynamic_cast<const TDialog*>(target)) {
        for (const DialogControl& control : client->Controls()) {
          if (!isStatic(control.source.kind) || control.text.empty()) continue;
          print(control.text);
          print("\n");
        }
      }
      print(main->GetCaption());
      print("\n");
    }
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      print("  " + std::to_string(i + 1) + ". ");
      print(buttons[i]->text);
      print("\n");
      // Index i holds the id of the button printed as number i + 1.
      buttonIds.push_back(buttons[i]->source.id);
    }
    prompt("> ");

    std::optional<std::string> line = readLine();
    if (!line) {
      // The window gets the chance to close itself through its cancel command first. Either way
      // the next round finds it gone and returns, so a window that ignores the command cannot keep
      // the loop spinning on ended input.
      target->HandleCommand(kIdCancel);
      // Nobody closed the window: the end of input ends the run all the same.
      if (main->IsCreated()) main->Destroy(kIdCancel);
      continue;
    }
    std::string_view answer = trimBlanks(*line);
    std::optional<int> command = parseCommand(answer);
    // parseNumber refuses '#', so at most one of the two forms applies. With three buttons, "2"
    // takes buttonIds[1], while "7" leaves the command empty and leads to the hint.
    if (std::optional<int> number = parseNumber(answer); number && *number >= 1 &&
                                                          static_cast<std::size_t>(*number) <= buttonIds.size()) {
      command = buttonIds[*number - 1];
    }
    // After an empty or unknown answer only the buttons are listed again; the static texts and
    // caption come back once a command was sent.
    listCaption = command.has_value();
    if (command) {
      target->HandleCommand(*command);
    } else if (!answer.empty() && !buttonIds.empty()) {
      std::vector<std::string> numbers;
      for (std::size_t i = 1; i <= buttonIds.size(); ++i) numbers.push_back(std::to_string(i));
      print(answerHint(numbers));
    }
  }
}

void ConsoleBackend::runModalDialog(TDialog& dialog) {
  // A command need not end the dialog. If it does not, the whole dialog is printed again, with its
  // texts as they are by then.
  while (!dialog.ModalEnded()) {
    if (!dialog.GetCaption().empty()) {
      print(dialog.GetCaption());
      print("\n");
    }
    const DialogControl* defaultButton = nullptr;
    int number = 0;
    for (const DialogControl& control : dialog.Controls()) {
      if (isStatic(control.source.kind)) {
        print(control.text);
        print("\n");
      }
    }
    for (const DialogControl& control : dialog.Controls()) {
      if (!isButton(control.source.kind)) continue;
      print("  " + std::to_string(++number) + ". ");
      print(control.text);
      print("\n");
      // The first button stands in until a DefaultPushButton turns up, and the first of those is
      // kept.
      if (defaultButton == nullptr || (control.source.kind == ControlKind::DefaultPushButton &&
                                       defaultButton->source.kind != ControlKind::DefaultPushButton)) {
        defaultButton = &control;
      }
    }
    prompt("> ");
    // The line's content is ignored; reading it only waits for the user.
    readLine();
    int command = defaultButton != nullptr ? defaultButton->source.id : kIdCancel;
    dialog.HandleCommand(command);
    // With the input at its end readLine no longer waits, so a dialog that stays open would be
    // printed forever without this.
    if (!dialog.ModalEnded() && inputEnded_) dialog.CloseWindow(kIdCancel);
  }
}

int ConsoleBackend::messageBox(TWindow*, std::string_view text, std::string_view caption, unsigned type) {
  std::vector<Choice> choices = choicesOf(type);
  print("[");
  print(caption);
  print("]\n");
  print(text);
  // Makes sure the choices start on a line of their own without adding a blank line to a text that
  // already ends with a line feed.
  if (text.empty() || text.back() != '\n') print("\n");
  std::string choicesPrompt = (type & kMbIconMask) == kMbIconExclamation ? "(!) " : "";
  std::vector<std::string> letters;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (i > 0) choicesPrompt += " / ";
    choicesPrompt += choices[i].label;
    letters.emplace_back(1, choices[i].letter);
  }
  choicesPrompt += " > ";
  // A box with OK alone takes an empty line as its one button.
  const bool okOnly = choices.size() == 1 && choices.front().answer == kIdOk;
  if (okOnly) letters.emplace_back(trSjis("an empty line"));
  for (;;) {
    prompt(choicesPrompt);
    std::optional<std::string> line = readLine();
    if (!line) {
      // Ends the unanswered prompt's line, so that whatever is printed next starts on a new one.
      endPromptLine();
      return endOfInputAnswer(choices);
    }
    std::string_view answer = trimBlanks(*line);
    if (answer.empty() && okOnly) return kIdOk;
    if (!answer.empty()) {
      // Only the first letter counts, so "yes" and "Y" both pick Yes.
      char letter = foldAscii(answer.front());
      for (const Choice& choice : choices) {
        if (choice.letter == letter) return choice.answer;
      }
    }
    print(answerHint(letters));
  }
}

int ConsoleBackend::openFileDialog(TWindow*, TOpenSaveDialog::TData& data) {
  FileFilter filter = firstFilter(data.Filter);
  // Names are appended to the folder directly further down, so it has to end with a backslash. A
  // start folder that is empty or not there falls back to the current directory.
  std::string folder = !data.InitialDir.empty() && isDirectory(data.InitialDir)
                           ? withTrailingBackslash(fullPathName(data.InitialDir))
                           : currentDirectory();
  // Set whenever the folder changes. After a refused answer the entries stay as printed, so the
  // numbers on the screen remain valid.
  bool list = true;
  std::vector<DirectoryEntry> entries;
  for (;;) {
    if (list) {
      entries.clear();
      std::vector<DirectoryEntry> all = listDirectory(folder);
      // Two passes over the same listing put the subfolders before the files; names starting with
      // a dot are left out of both. The filter applies to files alone.
      for (const DirectoryEntry& entry : all) {
        if (entry.isDirectory && !entry.name.starts_with('.')) entries.push_back(entry);
      }
      for (const DirectoryEntry& entry : all) {
        if (entry.isDirectory || entry.name.starts_with('.')) continue;
        bool matches = std::any_of(filter.patterns.begin(), filter.patterns.end(),
                                   [&](const std::string& pattern) { return matchesPattern(entry.name, pattern); });
        if (matches) entries.push_back(entry);
      }
      if (!data.Title.empty()) print(data.Title + "\n");
      if (!filter.description.empty()) print(filter.description + "\n");
      print(displayPath(folder) + "\n");
      for (std::size_t i = 0; i < entries.size(); ++i) {
        print("  " + std::to_string(i + 1) + ". " + entries[i].name + (entries[i].isDirectory ? "/" : "") + "\n");
      }
      list = false;
    }
    prompt(data.FileName.empty() ? std::string("File name > ") : "File name [" + displayPath(data.FileName) + "] > ");

    std::optional<std::string> line = readLine();
    if (!line) {
      endPromptLine();
      return kIdCancel;
    }
    std::string typed(trimBlanks(*line));
    // An empty line takes the name shown as the default; without one it cancels.
    if (typed.empty()) typed = data.FileName;
    if (typed.empty()) return kIdCancel;

    // Signed, so that "-1" or "0" is answered as a missing entry and not taken for a file name.
    if (std::optional<int> number = parseSignedNumber(typed)) {
      if (*number < 1 || static_cast<std::size_t>(*number) > entries.size()) {
        print(formatText(trSjis("There is no entry %d."), *number) + "\n");
        continue;
      }
      const DirectoryEntry& entry = entries[*number - 1];
      if (entry.isDirectory) {
        folder += entry.name + "\\";
        list = true;
        continue;
      }
      // A picked file goes on through the same checks as a typed name.
      typed = entry.name;
    } else if (typed == "..") {
      folder = parentFolder(folder);
      list = true;
      continue;
    }

    // Replacing single bytes cannot hit half of a character, because '/' is below the range of
    // Shift-JIS second bytes.
    std::replace(typed.begin(), typed.end(), '/', '\\');
    std::string full = fullPathName(isAbsolute(typed) ? typed : folder + typed);
    // Typing a folder's name moves into it, whether it is absolute or relative to the folder
    // shown.
    if (isDirectory(full)) {
      folder = withTrailingBackslash(full);
      list = true;
      continue;
    }
    std::size_t slash = lastBackslash(full);
    // A view into `full`, to be read only before the extension is appended, which may move the
    // string's storage. `slash` stays valid because text is added only at the end.
    std::string_view fileName = std::string_view(full).substr(slash == std::string::npos ? 0 : slash + 1);
    // Only a name without any dot gets the extension: with "txt", "list" becomes "list.txt" and
    // "list.dat" stays. `typed` grows along with it so that the messages below name the file that
    // was looked for.
    if (!data.DefExt.empty() && findLast(fileName, '.') == std::string_view::npos) {
      full += "." + data.DefExt;
      typed += "." + data.DefExt;
    }
    bool mustExist = (data.Flags & kOfnFileMustExist) != 0;
    bool folderMustExist = (data.Flags & kOfnPathMustExist) != 0;
    if ((mustExist && !fileExists(full)) ||
        (folderMustExist && slash != std::string::npos && !isDirectory(full.substr(0, slash + 1)))) {
      print("File not found: " + typed + "\n");
      continue;
    }
    // The limit leaves room for a terminator: with MaxPath 260 the longest name taken has 259
    // bytes. Zero means no limit.
    if (data.MaxPath > 0 && full.size() >= data.MaxPath) {
      print(formatText(trSjis("File name too long: %s"), typed.c_str()) + "\n");
      continue;
    }
    // Written only on success, so a cancelled dialog leaves the caller's preset name as it was.
    data.FileName = full;
    return kIdOk;
  }
}

// --- Waiting loops and the rest

void ConsoleBackend::beep() {
  output_ << '\a';
  flush();
}

WaitingMessages ConsoleBackend::pumpWaitingMessages(TWindow*) {
  // Throws away what was typed during the wait, so that it does not answer the next prompt.
  if (discardPendingInput_) discardPendingInput_();
  return {};
}

bool ConsoleBackend::bringProcessWindowToFront(long) { return false; }

ScreenSize ConsoleBackend::screenSize() { return screen_; }

std::optional<int> ConsoleBackend::startupShowCommand() { return std::nullopt; }

ConsoleBackend& standardConsoleBackend() {
  static ConsoleBackend backend(std::cin, std::cout, []() {
    // Only a terminal is flushed; answers piped in from a script have to stay for the prompts to
    // come.
    if (::isatty(STDIN_FILENO)) ::tcflush(STDIN_FILENO, TCIFLUSH);
  });
  // A static initializer runs once, so the echo setting is made on the first call and not
  // repeated. With the output redirected the echo does not reach it, so both streams must be
  // terminals.
  static const bool echoSet = [] {
    backend.setInputEchoed(::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO));
    return true;
  }();
  (void)echoSet;
  return backend;
}

}  // namespace platform
