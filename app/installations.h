// The forms the command line takes its installations in: --l2 the L2 folder
// or its rezir2.ini, --l1 the L1 folder or its VIREV1.INI. SetUpInstallations
// (app/commandline.h) finds a run's installations from them.
#pragma once

#include <optional>
#include <string>

// The L2 folder an --l2 argument names (host form): the folder itself, or the
// folder of the rezir2.ini it names; absolute, in program form, ending with a
// backslash. The error text (UTF-8) when it names neither.
std::optional<std::string> L2FolderOfArgument(const std::string& argument, std::string& folder);
// The message (UTF-8) for an L2 folder (program form, ending with a backslash)
// that holds no rezir2.ini because it cannot be read: the folder and the
// system's error, with the hint to give --l2 when withHint; nothing when it
// can be.
std::optional<std::string> UnreadableL2Folder(const std::string& folder, bool withHint);

// The same for --l1 and VIREV1.INI; the folder must be an L1 installation:
// it holds the L1 chooser or VIREV1.INI, or the mecha folder VIREV1.INI names.
std::optional<std::string> L1FolderOfArgument(const std::string& argument, std::string& folder);
