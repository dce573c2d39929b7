// The conversions of the command line: many L1 files converted as buttons 101
// and 102 convert them, with nothing asked. Existing L2 files are kept or
// replaced by a policy, missing files are passed over and named, and every
// source file gets an outcome for the summary and the report.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/dryrun.h"
#include "app/verify.h"

struct L1Installation;
struct ToolsetSettings;

enum class OverwritePolicy { kNever, kAlways };

struct BatchOptions {
  OverwritePolicy overwrite = OverwritePolicy::kNever;
  bool dryRun = false;
  bool verify = false;  // every motion written is verified against its source
  // Motions written at once (at least one); the outcome is the same for any number.
  std::size_t jobs = 1;
  // Asked before each file is begun: true ends the batch there. The files
  // begun are finished (none is left half written); the others get no outcome.
  std::function<bool()> stopRequested;
};

enum class FileResult { kConverted, kSkipped, kFailed };

// What happened to one source file. Paths in program form, texts in Shift-JIS.
struct FileOutcome {
  std::string source;
  bool design = false;  // a design (*.FSC), else a motion (*.FRM)
  std::string target;   // its L2 file
  // Written (or, in a dry run, to be written): the L2 file, mechas, thumbnails.
  std::vector<std::string> targets;
  FileResult result = FileResult::kConverted;
  // Why the file was not converted; empty when it was.
  std::vector<std::string> reasons;
  // The result for scripts, stable across versions and languages
  // ("converted", "skipped-existing", "missing-mecha", "write-failed", ...).
  std::string code;
  // Existing L2 files this file left as they were (its own, when skipped, and
  // mechas it refers to), or its L2 file when an earlier file of the run wrote it.
  std::vector<std::string> kept;
  // Files the search path did not find (the object is written without them) and
  // existing L2 mechas the motion refers to as they are.
  std::vector<std::string> notes;
  long long bytesWritten = 0;
  double seconds = 0;
  std::optional<VerifyOutcome> verified;
  std::optional<DryRunDetails> dryRun;  // a motion a dry run read or tried to
};

struct BatchSummary {
  std::vector<FileOutcome> files;
  std::size_t converted = 0;
  std::size_t skipped = 0;
  std::size_t failed = 0;
  // The batch stopped (stopRequested) before every source was begun.
  bool interrupted = false;
};

// Told before each file (done of total finished so far) and after each file.
struct BatchProgress {
  std::function<void(std::size_t done, std::size_t total, const std::string& source)> starting;
  std::function<void(std::size_t done, std::size_t total, const FileOutcome& outcome)> finished;
};

// Whether source names a design or a motion: its extension, ignoring case.
bool IsDesignFile(std::string_view source);
bool IsMotionFile(std::string_view source);

// Every design under L1MechaDir and every motion under L1MotionDir of l1,
// folders searched through, names matched ignoring case; designs first, each
// kind sorted by host path as bytes. The files of WalkL1Files, without what
// it passed over or could not list.
std::vector<std::string> AllL1Files(const L1Installation& l1);

// Converts the sources in order, as one run on the installations given by
// settings and l1. While it runs no question reaches the user: an existing L2 file is kept or
// replaced by the policy (one converted or kept earlier in the run is kept
// silently, so a mecha that several motions use is converted once), a file the
// search path cannot find counts as answered "No" and is noted, and failures
// become the file's reasons. A source that is missing or cannot be read, or
// whose L2 file is that of another source before it, fails alone.
BatchSummary RunBatchConversion(const ToolsetSettings& settings, const L1Installation& l1,
                                const std::vector<std::string>& sources, const BatchOptions& options,
                                const BatchProgress& progress);
