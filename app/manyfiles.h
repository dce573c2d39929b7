// Several files converted from the main window at once: those chosen together
// in the open-file dialog of button 101 or 102, and those dropped onto the
// window from a file manager.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/batchconversion.h"

class ConversionContext;

// What the files of one run came to, in the order they were converted.
struct ManyFilesSummary {
  std::vector<FileOutcome> files;  // those begun: converted, skipped or failed
  std::size_t converted = 0;
  std::size_t skipped = 0;
  std::size_t failed = 0;
  // Cancelled at a question: that file and the ones after it, never begun.
  std::size_t cancelled = 0;
};

// Converts files (full paths in program form) as the buttons convert one:
// each design copied (CopyMechaFile), each motion rebuilt (ConvertMotionFile),
// with the dialog's questions and boxes, in the progress dialog that stays
// open across them. A design is what the kind says; without one, a file's
// extension tells (*.FSC, *.FRM, ignoring case), designs go first as the
// command line's convert takes them, each real file is converted once, and a
// file that is neither is skipped. Cancel at a question stops the rest. After
// more than one file, one box sums up what was converted, skipped and failed.
enum class ManyFilesKind { kDesigns, kMotions };
ManyFilesSummary ConvertManyFiles(ConversionContext& run, const std::vector<std::string>& files,
                                  std::optional<ManyFilesKind> kind = std::nullopt);

// The summing-up box's text (Shift-JIS).
std::string ManyFilesSummaryText(const ManyFilesSummary& summary);

// The progress dialog shows which file of the run is in hand ("n of N",
// number from 1; nothing for a run of one file).
void ShowFileOfFiles(std::size_t number, std::size_t count);
