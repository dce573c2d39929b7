// The progress dialog that both conversions show while they work, and the
// owner window of their prompts.
#pragma once

#include <functional>
#include <string_view>

#include "motionfile/motionwriter.h"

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
// Which of how many files the conversion in hand is, for runs that convert
// several: the status line then ends in " (n/N)". A total of one or less
// shows no count. Kept until it is set again or the dialog is closed.
void SetProgressCount(int file, int files);

// Runs write, the writing of an L2 motion file, with options that tell how
// far it has come. With the progress dialog open it runs on a thread of its
// own while this thread moves the bar along the rows written, about ten
// times a second, and waits for it; else it runs here as it is.
MotionWriteResult WriteShowingProgress(const MotionWriteOptions& writing,
                                       const std::function<MotionWriteResult(const MotionWriteOptions&)>& write);
