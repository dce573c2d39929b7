// Where the first-generation installation (KIRO-L1) lives: its folder, found
// once at start-up, and the mecha and motion folders its settings file names.
#pragma once

#include <string>
#include <string_view>

struct ToolsetSettings;

struct L1Installation {
  std::string L1MechaDir;   // absolute, ending with a backslash
  std::string L1MotionDir;  // absolute, ending with a backslash
  // The error number of a located L1Dir that could not be saved (a read-only
  // L2 folder), 0 when it was saved or needed no saving.
  int settingsSaveError = 0;
};

// Finds the L1 folder (the stored L1Dir of settings, a VIREV1 folder beside
// the program's folder, or the folder of a VIREV1.INI the user picks), saves
// L1Dir when it changed, and reads the L1 mecha and motion folders into
// installation. False when the user cancelled the choice. A failed save does
// not stop the start: it is kept in settingsSaveError for the caller to tell.
bool LocateL1Installation(ToolsetSettings& settings, L1Installation& installation);

// The mecha and motion folders named by VIREV1.INI in l1Dir (a folder ending
// with a backslash), with the defaults where it names none.
L1Installation ReadL1Installation(std::string_view l1Dir);

// The value against l1Dir unless it is absolute, ending with a backslash.
std::string MakeL1DirPath(std::string_view value, std::string_view l1Dir);
