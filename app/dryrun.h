// What a dry run tells of each file beyond its outcome, and how the command
// line prints it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

struct BatchSummary;

// A motion as the dry run read it: nothing for a design, or for a motion the
// conversion would not read (its L2 file kept, its target refused).
struct DryRunDetails {
  bool read = false;  // the frame file could be used
  int objects = 0;
  std::int32_t lastFrame = -1;  // the header's
  // What its reading could not find, each once: mechas the frame file names,
  // shape files and units of their designs. A file the run read for an
  // earlier file is not read again, so it is told of with the first only.
  std::vector<std::string> missingMechas;
  std::vector<std::string> missingShapes;
  std::vector<std::string> missingUnits;
};

// Each file of a dry run: what would happen to it, what it would write and,
// for a motion, what it holds and what is missing.
void PrintDryRun(const BatchSummary& summary, std::ostream& out);
