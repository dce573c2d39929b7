// What the command line's batch says on the terminal: the progress of the
// files as they are converted, and the summary once they are.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>

#include "app/batchconversion.h"

// The word for a file's result in the summary and the report.
std::string ResultName(FileResult result);

// Minutes and seconds, "mm:ss".
std::string FormatSeconds(double seconds);

// Progress on standard error: one line that rewrites itself on a terminal,
// one plain line per file elsewhere.
class ProgressLines {
 public:
  ProgressLines(std::ostream& err, bool terminal, const char* verb) : err_(err), terminal_(terminal), verb_(verb) {}

  BatchProgress callbacks();

 private:
  double elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

  std::ostream& err_;
  bool terminal_;
  const char* verb_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The summary of a batch: counts, then one line per failure, note and check.
void PrintSummary(const BatchSummary& summary, bool dryRun, std::ostream& out);
