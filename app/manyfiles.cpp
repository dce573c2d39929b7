// Several files converted from the main window at once.
#include "app/manyfiles.h"

#include <algorithm>

#include "app/appstate.h"
#include "app/batchinputs.h"
#include "app/conversioncontext.h"
#include "app/l2lock.h"
#include "app/ladderapp.h"
#include "app/mechaconversion.h"
#include "app/motionconversion.h"
#include "app/progress.h"
#include "app/statusline.h"
#include "platform/folderlock.h"
#include "platform/format.h"
#include "platform/hostpath.h"
#include "platform/sjis.h"
#include "platform/translation.h"
#include "platform/ui.h"

namespace {

// The names the box lists under a heading, at most this many each.
constexpr std::size_t kListedNames = 10;

// One file to convert. The design flag is settled once, when the list is built, and then picks the
// file's place in the order, its target path, its converter and its status text.
struct Source {
  std::string path;
  bool design = false;
};

// Turns what one conversion returned into the entry kept in the summary. The reason is taken over
// whatever the result, because a written design can carry one too: its thumbnail was there but
// could not be copied.
FileOutcome outcomeOf(const Source& source, const std::string& target, const ConversionOutcome& converted) {
  FileOutcome outcome;
  outcome.source = source.path;
  outcome.design = source.design;
  outcome.target = target;
  if (!converted.reason.empty()) outcome.reasons.push_back(converted.reason);
  switch (converted.result) {
    case ConversionResult::kWritten:
      outcome.result = FileResult::kConverted;
      outcome.code = "converted";
      outcome.targets.push_back(target);
      break;
    case ConversionResult::kKept:
      outcome.result = FileResult::kSkipped;
      outcome.code = "skipped-existing";
      outcome.kept.push_back(target);
      break;
    case ConversionResult::kRefused:
      outcome.result = FileResult::kFailed;
      outcome.code = "refused-target";
      break;
    case ConversionResult::kFailed:
    // ConvertManyFiles leaves its loop on a cancelled file before it gets here, so such a file is
    // counted in cancelled and not as failed.
    case ConversionResult::kCancelled:
      outcome.result = FileResult::kFailed;
      outcome.code = "write-failed";
      break;
  }
  return outcome;
}

// Adds the outcome and raises the one counter that matches it, so converted, skipped and failed
// together equal the size of files. Entries must be added through here to keep that true.
void count(ManyFilesSummary& summary, FileOutcome outcome) {
  switch (outcome.result) {
    case FileResult::kConverted: ++summary.converted; break;
    case FileResult::kSkipped: ++summary.skipped; break;
    case FileResult::kFailed: ++summary.failed; break;
  }
  summary.files.push_back(std::move(outcome));
}

// The file name of a program path, as the user reads it.
std::string shownName(const std::string& path) {
  const std::size_t slash = platform::lastBackslash(path);
  return platform::displayPath(slash == std::string::npos ? path : path.substr(slash + 1));
}

// Appends the names of the files with this result. The heading is written with the first match, so
// a result that no file has adds nothing to the text.
void listNames(std::string& text, const ManyFilesSummary& summary, FileResult result, const char* heading) {
  std::size_t listed = 0;
  std::size_t total = 0;
  for (const FileOutcome& file : summary.files) {
    if (file.result != result) continue;
    ++total;
    // The total goes on counting past the limit: with 13 failed files, 10 are named and the last
    // line tells of 3 more.
    if (listed == kListedNames) continue;
    if (listed == 0) text += platform::formatText("\n\n%s", heading);
    text += "\n  " + shownName(file.source);
    ++listed;
  }
  if (total > listed) {
    text += platform::formatText(platform::trSjis("\n  and %u more"), static_cast<unsigned>(total - listed));
  }
}

}  // namespace

void ShowFileOfFiles(std::size_t number, std::size_t count) {
  SetProgressCount(static_cast<int>(number), static_cast<int>(count));
}

ManyFilesSummary ConvertManyFiles(ConversionContext& run, const std::vector<std::string>& files,
                                  std::optional<ManyFilesKind> kind) {
  ManyFilesSummary summary;
  std::vector<Source> sources;
  BatchSources once;
  for (const std::string& file : files) once.add(file);
  for (const std::string& file : once.sources()) {
    if (kind) {
      // A given kind overrules the extension, so nothing is passed over in this case.
      sources.push_back({file, *kind == ManyFilesKind::kDesigns});
    } else if (IsDesignFile(file) || IsMotionFile(file)) {
      sources.push_back({file, IsDesignFile(file)});
    } else {
      FileOutcome passed;
      passed.source = file;
      passed.result = FileResult::kSkipped;
      passed.code = "not-design-or-motion";
      passed.reasons.push_back(platform::trSjis("neither a mecha design file nor a motion file"));
      count(summary, std::move(passed));
    }
  }
  // Stable, so designs and motions each keep the order they were given in: A.FRM, B.FSC, C.FRM,
  // D.FSC becomes B, D, A, C.
  std::stable_partition(sources.begin(), sources.end(), [](const Source& source) { return source.design; });
  // Taken before the loop, while summary.files holds only the files passed over. Later it also
  // holds converted ones, which would then be counted twice.
  const std::size_t given = sources.size() + summary.files.size();

  if (!sources.empty()) {
    // Another conversion writing this L2 installation now: nothing is converted.
    platform::FolderLock l2Lock;
    // The user has already been told by a box, so this returns without a summing-up; the summary
    // holds just the files passed over. The lock object lives to the end of this block, across the
    // whole loop and not file by file.
    if (!LockL2InstallationForDialog(l2Lock)) return summary;
    OpenProgressDialog();
    for (std::size_t i = 0; i < sources.size(); ++i) {
      const Source& source = sources[i];
      ShowFileOfFiles(i + 1, sources.size());
      const std::string target =
          source.design ? MechaTargetPath(run, source.path) : MotionTargetPath(run, source.path);
      const ConversionOutcome converted = source.design ? CopyMechaFile(run, target, source.path)
                                                        : ConvertMotionFile(run, target, source.path);
      // The main window's line tells the last conversion.
      const std::string& folder = source.design ? run.settings().MechaDir : run.settings().MotionDir;
      // Comes before the check for a cancel, so the status line hears of a cancelled file as well.
      ShowConversionStatus(source.design ? ConvertedFile::kMecha : ConvertedFile::kMotion, target,
                           platform::displayPath(WithoutPrefix(target, folder)), converted);
      if (converted.result == ConversionResult::kCancelled) {
        // The file at i is included, as it was not converted either. With five sources and a
        // cancel at the third, i is 2 and 5 - 2 = 3 are cancelled, while two stand in files.
        summary.cancelled = sources.size() - i;
        break;
      }
      count(summary, outcomeOf(source, target, converted));
    }
    // A cancel leaves the loop by break and not by return, so the dialog is closed and the
    // listings are cleared on that path too.
    CloseProgressDialog();
    run.listings().clear();
  }
  // Counts the files passed over as well: one design dropped together with one text file gives 2
  // and shows the box. A cancelled run shows it too.
  if (given > 1) {
    platform::messageBox(DialogOwner(), ManyFilesSummaryText(summary), kApplicationName, platform::kMbOk);
  }
  return summary;
}

std::string ManyFilesSummaryText(const ManyFilesSummary& summary) {
  // %u reads an unsigned int, while std::size_t may be wider, so each count is converted before it
  // is passed.
  const auto number = [](std::size_t n) { return static_cast<unsigned>(n); };
  std::string text = platform::formatText(platform::trSjis("Converted: %u\nSkipped: %u\nFailed: %u"),
                                          number(summary.converted), number(summary.skipped),
                                          number(summary.failed));
  if (summary.cancelled > 0) {
    text += platform::formatText(platform::trSjis("\nCancelled: %u"), number(summary.cancelled));
  }
  // Converted files appear only as a number; names are listed just for those the user may need to
  // look at.
  listNames(text, summary, FileResult::kSkipped, platform::trSjis("Files skipped:"));
  listNames(text, summary, FileResult::kFailed, platform::trSjis("Files that failed:"));
  return text;
}
