// Where the KIRO-L2 installation of a run is. A program whose folder holds
// rezir2.ini, or that was not installed, uses its own folder; the installed
// program uses the folder named on the command line, else the one remembered
// in the user's configuration, else the user has to be asked.
#pragma once

#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* kL2SettingsFileName = "rezir2.ini";

// True when the folder (program form, ending with a backslash) holds rezir2.ini.
bool HoldsL2Settings(std::string_view folder);
// Why the folder holds no rezir2.ini: 0 when it does, ENOENT when there is
// none, EISDIR when a folder has its name, else the system's error on
// looking (EACCES for a folder that may not be read).
int L2SettingsError(std::string_view folder);

// True when the installation put the program where it runs: the marker it
// leaves beside the program is there, seen from the program's path as started
// or from its file with links resolved. A build tree or a copied program has none.
bool IsInstalledProgram();

// The user's file remembering the installed program's L2 folder (program form):
// ladder\ladder.ini in the user's configuration folder; empty when there is none.
std::string RememberedL2File();
// Why there is no such file's path, for a message (UTF-8): HOME not set, or
// not an absolute path; empty when there is one.
std::string NoRememberedL2FileReason();
// The folder remembered there (program form, ending with a backslash); nothing
// when none is. A byte-order mark before the file's first line is passed over
// (an editor may have saved it so).
std::optional<std::string> RememberedL2Dir();
// Remembers folder (program form) in host form, one line in a file of its own;
// 0, or the error number of a failed write, which leaves the file as it was.
int RememberL2Dir(std::string_view folder);

enum class L2DirSource {
  kNamed,          // given on the command line
  kProgramFolder,  // the program's own folder
  kRemembered,     // the installed program's remembered folder
  kUnknown,        // the installed program knows none: the user is to be asked
};

struct L2Dir {
  L2DirSource source = L2DirSource::kUnknown;
  std::string folder;      // program form, ending with a backslash; empty when unknown
  std::string remembered;  // a remembered folder that holds no rezir2.ini (any more)
};

// The L2 installation of this run; named is a folder the user gave, absolute,
// in program form.
L2Dir FindL2Dir(const std::optional<std::string>& named);

// Makes folder the L2 installation of the run: the program stands in it, so
// the settings file, the settings' relative folders and the guessed L1 folder
// all go by it, as for a program beside its rezir2.ini.
void UseL2Dir(std::string_view folder);
