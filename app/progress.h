// The progress dialog that both conversions show while they work, and the
// owner window of their prompts.
#pragma once

#include <string_view>

// Control ids of the progress dialog's three text lines.
inline constexpr int kStatusLineId = 257;  // what is being done
inline constexpr int kSourceLineId = 258;  // source file
inline constexpr int kTargetLineId = 259;  // destination file

// Hides the main window; then, when no progress dialog exists, creates it
// (modeless, no parent), shows it, makes it DialogOwner and returns true. With
// one open already nothing else changes and the result is false; so is it
// when the dialog cannot be created.
bool OpenProgressDialog();
// Shows the main window again, destroys the progress dialog if there is one,
// and makes the main window DialogOwner.
void CloseProgressDialog();
// Sets one of the three lines; nothing happens while no dialog is open.
void SetProgressLine(int controlId, std::string_view text);
