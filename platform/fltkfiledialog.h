// The desktop's own open-file dialog (GTK's, through FLTK's native chooser)
// where GTK is installed, and the place of FLTK's preferences: the graphical
// backend's choice between that dialog and FLTK's chooser, its fallback.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// With this variable set to "fltk" the open-file dialogs are FLTK's chooser
// even where the desktop's could be shown (the tests use it).
inline constexpr const char* kFileDialogVariable = "LADDER_FILE_DIALOG";

// Whether the open-file dialogs are the desktop's: kFileDialogVariable does
// not ask for FLTK's chooser, and GTK 2 can be loaded and started on the
// display (at the first call, once the display is open).
bool desktopFileDialogWanted();

struct DesktopFileRequest {
  std::string title;        // UTF-8
  std::string startFolder;  // a host path
  std::string presetName;   // UTF-8, empty: none
  // One "label\tpattern" per line (UTF-8), the patterns FLTK's.
  std::string filter;
  bool multiple = false;
};

// Runs the desktop's dialog: the chosen host paths (empty when the user
// cancelled), or nothing when it could not be shown.
std::optional<std::vector<std::string>> runDesktopFileDialog(const DesktopFileRequest& request);

// FLTK 1.3 keeps its preferences (its options, the chooser's favourites and
// preview switch) under $HOME/.fltk, which it reads from HOME when each
// preference set is first opened. Opens both sets once with HOME pointing
// into the user's configuration folder ($XDG_CONFIG_HOME/ladder/fltk), so
// that whatever FLTK writes later goes there. Called once, before any
// chooser, while the program runs no other thread.
void keepFltkPreferencesInConfigFolder();

}  // namespace platform
