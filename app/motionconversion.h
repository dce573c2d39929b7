// The motion conversion (button 102): an L1 frame file is read, every mecha it
// shows is converted and referred to by its L2 copy, and the L2 motion file is
// written with the motion's thumbnail beside it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/conversionoutcome.h"
#include "motionfile/scene.h"

class ConversionContext;
class ConversionPrompts;
struct ConversionSettings;
struct MotionWriteOptions;

// The command of button 102: choose L1 frame files (several where the
// open-file dialog takes them) and convert each to its place under the L2
// motion folder.
void RunMotionConversion(ConversionContext& run);

// Converts source (an L1 *.FRM file) into target (an L2 *.L2M file): written,
// kept by the user's "No", cancelled at a question, refused (the target cannot
// be an L2 motion, or the frame file cannot be used) or failed (a mecha or the
// motion could not be written). A frame file that cannot be used, a write that
// fails and a thumbnail that is there but cannot be copied are reported
// through the run's prompts (in the dialog, a message box owned by
// DialogOwner) and carried in the outcome; a failed write leaves any earlier
// target as it was.
ConversionOutcome ConvertMotionFile(ConversionContext& run, std::string_view target, std::string_view source);

// The same conversion in two steps, for runs that write several motions at
// once. The first step does everything that depends on what the run did
// before it: the overwrite question, the frame file read through the run's
// caches, and every mecha converted; it ends the conversion (outcome set) or
// leaves the scene to write. The second writes the L2 motion file and its
// thumbnail; it reads nothing of the run but the settings given and tells
// prompts what it wrote, so it may run on another thread while the run goes
// on. The prepared scene still refers to shapes in the run's caches: it must
// be destroyed on the run's thread.
struct PreparedMotion {
  std::optional<ConversionOutcome> outcome;  // set when the conversion ended in the first step
  std::optional<Scene> scene;
  std::string target;
  std::string source;
};
PreparedMotion PrepareMotionConversion(ConversionContext& run, std::string_view target, std::string_view source);
// watched: the write runs while the progress dialog (when open) shows its
// rows, on a thread of its own; only the dialog's thread may ask for it.
ConversionOutcome FinishMotionConversion(const ConversionSettings& settings, const MotionWriteOptions& writing,
                                         ConversionPrompts& prompts, PreparedMotion& prepared, bool watched = false);

// The conversion rehearsed, for a dry run: what ConvertMotionFile would come
// to, found as it finds it (the target's refusals, the overwrite question put
// to the run's prompts, which a batch answers by its policy, the frame file
// read along the run's search path and into its caches, the names and ranges
// the writer refuses). A missing file is told to the run's questions but
// never asked for, and no folder is made nor file copied or written. Each
// mecha the conversion would copy is given to copyMecha (its L2 target and
// its file); a failure is carried in the outcome, never reported.
struct MotionRehearsal {
  // Set when the conversion would end without writing the motion.
  std::optional<ConversionOutcome> outcome;
  bool reachedReading = false;  // the frame file was read, or tried to be
  bool read = false;            // and could be used
  int objects = 0;
  std::int32_t lastFrame = -1;  // the header's
  // Names the reading could not find: the frame file's mechas, and the shape
  // and unit files of its mechas' designs (each once).
  std::vector<std::string> missingMechas;
  std::vector<std::string> missingShapes;
  std::vector<std::string> missingUnits;
};
MotionRehearsal RehearseMotionConversion(
    ConversionContext& run, std::string_view target, std::string_view source,
    const std::function<void(const std::string& mechaTarget, const std::string& mechaSource)>& copyMecha);
