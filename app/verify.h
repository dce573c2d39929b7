// Reading frame files for the command line, and the check of an L2 motion
// file: it is read back as the L2 editor reads it, its mechas are looked for,
// its body is matched against what its header describes, and on request its
// header is compared with the one its L1 source gives.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ConversionContext;
struct L1Installation;
struct ToolsetSettings;

struct VerifyOutcome {
  bool passed = false;
  std::string reason;  // Shift-JIS, in the run's language; empty when passed
};

// Checks the L2 motion file l2Motion (program form). With source (an L1 frame
// file), also checks that l2Motion's header is the one the conversion of source
// writes now: the same objects, mechas at their L2 paths, ranges and keys as
// the header's formats print them, and a body whose numbers agree to within
// one unit of their last printed digit. settings and l1 are the installations;
// the files are read into caches of the check's own, and nothing is asked.
VerifyOutcome VerifyMotionFile(const ToolsetSettings& settings, const L1Installation& l1, std::string_view l2Motion,
                               std::optional<std::string_view> source);

// The files the mechas of the frame file source were loaded from, in the order
// of its objects, each once (compared ignoring case); empty when the file
// cannot be used. Loads through the run's caches, as the conversion will.
std::vector<std::string> MechaFilesOfMotion(ConversionContext& run, std::string_view source);
