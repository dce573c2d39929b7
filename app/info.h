// `ladder info FILE...`: what L1 frame files, L1 designs and L2 motion files
// hold, read as a conversion reads them, with nothing converted, asked or
// written.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

struct InfoOptions {
  std::vector<std::string> files;  // as given (host form)
  bool json = false;
  std::optional<std::string> l1Dir;
  std::optional<std::string> l2Dir;
};

// Tells of each file on out (text, or one JSON document with --json): for a
// frame file (*.FRM) its frames, camera and objects with their mechas (where
// each was found, or missing) and the shape and unit files its mechas'
// designs miss; for a design (*.FSC) its parts, shapes and units; for an L2
// motion (*.L2M) its header: frames, objects and mechas (found in L2 or
// missing). Each file is read into caches of its own. 0 when every file could
// be read, 1 when some could not (a line on err for each), kExitUsage for
// arguments or installations that cannot be used.
int RunInfo(const InfoOptions& options, std::ostream& out, std::ostream& err);
