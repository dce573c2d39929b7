// The dry run's account of each file, printed before the batch's summary.
#include "app/dryrun.h"

#include <ostream>

#include "app/batchconversion.h"
#include "app/batchterminal.h"
#include "platform/hostpath.h"

namespace {

const char* verbOf(FileResult result) {
  switch (result) {
    case FileResult::kConverted: return "would convert";
    case FileResult::kSkipped: return "would skip";
    case FileResult::kFailed: return "would fail";
  }
  return "would fail";
}

void printNames(const char* what, const std::vector<std::string>& names, std::ostream& out) {
  for (const std::string& name : names) out << "  missing " << what << " " << ShownText(name) << "\n";
}

}  // namespace

void PrintDryRun(const BatchSummary& summary, std::ostream& out) {
  for (const FileOutcome& file : summary.files) {
    out << verbOf(file.result) << " " << ShownPath(file.source);
    if (!file.code.empty()) out << " (" << file.code << ")";
    out << "\n";
    if (file.code == "skipped-existing")
      out << "  keeps " << ShownPath(file.target) << " (it exists; --overwrite=never)\n";
    if (file.dryRun && file.dryRun->read) {
      out << "  objects " << file.dryRun->objects << ", last frame " << file.dryRun->lastFrame << "\n";
    }
    for (const std::string& target : file.targets) out << "  would write " << ShownPath(target) << "\n";
    if (!file.dryRun) continue;
    printNames("mecha", file.dryRun->missingMechas, out);
    printNames("shape", file.dryRun->missingShapes, out);
    printNames("unit", file.dryRun->missingUnits, out);
  }
}
