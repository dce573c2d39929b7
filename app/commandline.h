// The command line: `ladder --help`, `--version`, `ladder convert` and
// `ladder verify`. Without arguments the program is the dialog, as always;
// `ladder --l2 DIR` is the dialog on that L2 installation.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "config/l1installation.h"
#include "config/settings.h"

// Exit status of a run whose arguments or installations cannot be used.
inline constexpr int kExitUsage = 2;

// Runs the subcommand the arguments name, writing to out and err; the exit
// status. argv[0] is the program; the program path and resources are set.
int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// The installations a run of the command line works on.
struct Installations {
  ToolsetSettings settings;
  L1Installation l1;
};

// Finds the installations for a run of the command line without writing or
// asking anything, into found: the L2 installation is l2Dir (host form), else
// the program's folder, else the installed program's remembered folder, and
// must hold rezir2.ini; the L1 installation is l1Dir, else L1Dir of
// rezir2.ini, else a VIREV1 folder beside the L2 installation holding the L1
// chooser. The error text (UTF-8) when an installation cannot be used.
std::optional<std::string> SetUpInstallations(const std::optional<std::string>& l2Dir,
                                              const std::optional<std::string>& l1Dir, bool needL1,
                                              Installations& found);

// A program path given on the command line (host form, relative to the current
// folder or absolute, or in the program's own form) as an absolute program path.
std::string ProgramPathOfArgument(const std::string& argument);

// A program text for the terminal: UTF-8, with absolute program paths written
// with slashes.
std::string TerminalText(const std::string& programText);
