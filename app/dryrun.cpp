// The dry run's account of each file, printed before the batch's summary.
#include "app/dryrun.h"

#include <ostream>

#include "app/batchconversion.h"
#include "app/batchterminal.h"
#include "platform/format.h"
#include "platform/hostpath.h"
#include "platform/translation.h"

namespace {

// TRANSLATORS: the dry run's line for a file: the L1 file, then its code for scripts ("converted").
const char* lineOf(FileResult result) {
  switch (result) {
    case FileResult::kConverted: return platform::tr("would convert %s (%s)");
    case FileResult::kSkipped: return platform::tr("would skip %s (%s)");
    case FileResult::kFailed: break;
  }
  return platform::tr("would fail %s (%s)");
}

// TRANSLATORS: the dry run's line for a file, when it has no code.
const char* lineWithoutCodeOf(FileResult result) {
  switch (result) {
    case FileResult::kConverted: return platform::tr("would convert %s");
    case FileResult::kSkipped: return platform::tr("would skip %s");
    case FileResult::kFailed: break;
  }
  return platform::tr("would fail %s");
}

void printNames(const char* format, const std::vector<std::string>& names, std::ostream& out) {
  for (const std::string& name : names) out << "  " << platform::formatText(format, ShownText(name).c_str()) << "\n";
}

}  // namespace

void PrintDryRun(const BatchSummary& summary, std::ostream& out) {
  for (const FileOutcome& file : summary.files) {
    const std::string source = ShownPath(file.source);
    out << (file.code.empty() ? platform::formatText(lineWithoutCodeOf(file.result), source.c_str())
                              : platform::formatText(lineOf(file.result), source.c_str(), file.code.c_str()))
        << "\n";
    if (file.code == "skipped-existing")
      out << "  "
          << platform::formatText(platform::tr("keeps %s (it exists; --overwrite=never)"),
                                  ShownPath(file.target).c_str())
          << "\n";
    if (file.dryRun && file.dryRun->read) {
      // TRANSLATORS: the motion's objects, then its last frame.
      out << "  "
          << platform::formatText(platform::tr("objects %d, last frame %d"), file.dryRun->objects,
                                  static_cast<int>(file.dryRun->lastFrame))
          << "\n";
    }
    for (const std::string& target : file.targets)
      out << "  " << platform::formatText(platform::tr("would write %s"), ShownPath(target).c_str()) << "\n";
    if (!file.dryRun) continue;
    printNames(platform::tr("missing mecha %s"), file.dryRun->missingMechas, out);
    printNames(platform::tr("missing shape %s"), file.dryRun->missingShapes, out);
    printNames(platform::tr("missing unit %s"), file.dryRun->missingUnits, out);
  }
}
