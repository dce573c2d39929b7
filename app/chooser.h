// File choice through the toolset's external chooser programs ("PIK.EXE" of
// the L1 installation, "REZIR2.EXE" of the L2 ExecDir), with the standard
// file dialog as fallback, and the launching of a program that the user
// works with while this program waits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui.h"

// Results of the chooser functions.
inline constexpr int kChooserChosen = 1;
inline constexpr int kChooserCancelled = 2;
inline constexpr int kChooserUnusable = -1;

// Exchange files in TempDir.
inline constexpr const char* kChooserRequestFile = "__gtmp1.txt";
inline constexpr const char* kChooserAnswerFile = "__gtmp2.txt";

// The arguments every chooser function takes: the owner (a window of this
// program; its application's name goes into the request), the open-file-dialog
// flags, the filter (pairs of description and pattern, each ended by '|'), a
// custom filter (unused), the initial directory, the extension without its dot
// (may be absent) and the prompt (absent: a default one). On kChooserChosen
// the chosen path, at most 259 characters, is in `chosen`; otherwise `chosen`
// is unchanged.
int RunChooser(platform::TWindow* owner, std::string& chosen, unsigned long flags, std::string_view filter,
               std::string_view customFilter, std::string_view initialDirectory,
               std::optional<std::string_view> extension, std::optional<std::string_view> prompt);
int RunChooserL2(platform::TWindow* owner, std::string& chosen, unsigned long flags, std::string_view filter,
                 std::string_view customFilter, std::string_view initialDirectory,
                 std::optional<std::string_view> extension, std::optional<std::string_view> prompt);

// The chooser, and the standard open-file dialog when it answers neither
// chosen nor cancelled: kChooserChosen, kChooserCancelled, or the dialog's
// result (1 confirmed, 2 cancelled).
int ChooseFile(platform::TWindow* owner, std::string& chosen, unsigned long flags, std::string_view filter,
               std::string_view customFilter, std::string_view initialDirectory,
               std::optional<std::string_view> extension, std::optional<std::string_view> prompt);
int ChooseFileL2(platform::TWindow* owner, std::string& chosen, unsigned long flags, std::string_view filter,
                 std::string_view customFilter, std::string_view initialDirectory,
                 std::optional<std::string_view> extension, std::optional<std::string_view> prompt);
// The L2 chooser with the save-file dialog as fallback (not used by the
// conversions).
int ChooseSaveFileL2(platform::TWindow* owner, std::string& chosen, unsigned long flags, std::string_view filter,
                     std::string_view customFilter, std::string_view initialDirectory,
                     std::optional<std::string_view> extension, std::optional<std::string_view> prompt);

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
