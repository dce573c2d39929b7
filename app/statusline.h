// The main window's line that tells what the dialog's last conversion came to.
#pragma once

#include <string>
#include <string_view>

#include "app/conversionoutcome.h"
#include "app/conversionprompts.h"

// The line for a conversion of one file to target (its path in program form,
// shownTarget as the user reads it): the L2 file written with its size in
// bytes, kept, not written, or cancelled (Shift-JIS). size is the written
// file's, negative when it cannot be told.
std::string ConversionStatusText(ConvertedFile kind, std::string_view shownTarget, const ConversionOutcome& outcome,
                                 long long size);

// Sets the main window's line for a conversion to target that came to
// outcome; the size is that of the file under target now. Nothing happens
// while there is no main window.
void ShowConversionStatus(ConvertedFile kind, std::string_view target, std::string_view shownTarget,
                          const ConversionOutcome& outcome);
// The main window's line as it stands (empty before the first conversion).
std::string ConversionStatus();

// After a motion was written the status line offers its preview: a double
// click opens the preview window on the L2 file, in a run of the program of
// its own (`ladder preview`), so that the main window stays at the user's
// hand. False when the line offers none or the program cannot be started.
bool PreviewStatusLineMotion();
