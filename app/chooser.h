// File choice through the toolset's external chooser programs ("PIK.EXE" of
// the L1 installation, "REZIR2.EXE" of the L2 ExecDir), with the standard
// file dialog as fallback, and the launching of a program that the user
// works with while this program waits.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chooserrequest.h"
#include "platform/ui.h"

// Results of the chooser functions.
inline constexpr int kChooserChosen = 1;
inline constexpr int kChooserCancelled = 2;
inline constexpr int kChooserUnusable = -1;

// Exchange files in TempDir.
inline constexpr const char* kChooserRequestFile = "__gtmp1.txt";
inline constexpr const char* kChooserAnswerFile = "__gtmp2.txt";

// Every chooser function takes the request (see platform/chooserrequest.h;
// the owner's application names itself in the request file). On
// kChooserChosen the chosen path, at most 259 characters, is in `chosen`;
// otherwise `chosen` keeps what the caller had in it, which is why it stays an
// out-parameter beside the result rather than part of it.
int RunChooser(const platform::ChooserRequest& request, std::string& chosen);
int RunChooserL2(const platform::ChooserRequest& request, std::string& chosen);

// Reads a chooser's answer file, as the exchange does once the chooser has
// ended: its first line (a carriage return before the line feed dropped) is
// the choice, kChooserChosen with the line cut to 259 bytes in `chosen`; an
// empty first line is kChooserCancelled, and an empty file kChooserUnusable
// (`chosen` unchanged for both). Nothing when the file cannot be opened.
std::optional<int> ReadChooserAnswer(std::string_view answerPath, std::string& chosen);

// The chooser, and the standard open-file dialog when it answers neither
// chosen nor cancelled: kChooserChosen, kChooserCancelled, or the dialog's
// result (1 confirmed, 2 cancelled).
int ChooseFile(const platform::ChooserRequest& request, std::string& chosen);
int ChooseFileL2(const platform::ChooserRequest& request, std::string& chosen);
// ChooseFile with several files to choose in the standard dialog (the
// chooser programs answer one): on kChooserChosen `chosen` holds them in the
// order given, each cut to 259 characters; otherwise it is left as it was.
int ChooseFiles(const platform::ChooserRequest& request, std::vector<std::string>& chosen);

// The command line's program part in quotes: a quotation mark, the text up to
// (ignoring case) ".EXE -", ".EXE" and the closing mark, then the rest from the
// space on; without ".EXE -" the mark closes at the end. At most 259
// characters.
std::string QuoteProgramPath(std::string_view text);

// The command lines that start the choosers for a request file.
std::string ChooserCommandLine(std::string_view l1Dir, std::string_view requestPath);
std::string ChooserCommandLineL2(std::string_view execDir, std::string_view requestPath);

// Starts commandLine and waits for its end, keeping this program's windows
// painted; when the user reaches for them, the started program's window is
// brought to the front. owner may be null; answerPath (may be absent) is the
// file whose appearance ends the wait where the end of a process cannot be
// told. False when the program cannot be started, true once it has ended.
bool LaunchAndWait(platform::TWindow* owner, std::string_view commandLine, int showCommand,
                   std::optional<std::string_view> answerPath);

// Empties this program's message queue while a chooser runs: paint messages
// are handled, input is dropped; a left-button press beeps. True when the user
// clicked one of this program's windows or activated one from elsewhere.
bool PumpWhileWaiting(platform::TWindow* owner);

// Brings the first top-level window of the process to the front; false when
// it has none.
bool FindProcessWindow(long processId);
