// The command line's conversions of many files.
#include "app/batchconversion.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "app/conversionprompts.h"
#include "app/ladderapp.h"
#include "app/mechaconversion.h"
#include "app/motionconversion.h"
#include "config/l1installation.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/sjis.h"
#include "platform/ui.h"
#include "text/path.h"

namespace {

// Why an existing L2 file was kept: the first sentence of its overwrite question.
std::string ExistsText(ConvertedFile kind, std::string_view target) {
  const char* format = kind == ConvertedFile::kMecha ? platform::sjis("メカ %s はすでに存在します。")
                                                     : platform::sjis("モーション %s はすでに存在します。");
  return platform::formatText(format, std::string(target).c_str());
}

// The file was kept: the note that says so becomes its reason.
void keptAsItWas(FileOutcome& outcome, ConvertedFile kind, const std::string& target) {
  // Built by the same function as the note from askOverwrite, so the equal text is found and moves
  // from notes to reasons instead of appearing in both.
  const std::string text = ExistsText(kind, target);
  outcome.notes.erase(std::remove(outcome.notes.begin(), outcome.notes.end(), text), outcome.notes.end());
  outcome.result = FileResult::kSkipped;
  outcome.reasons.push_back(text);
}

bool hasExtension(std::string_view path, std::string_view extension) {
  // The strict comparison keeps the subtraction from wrapping on short text and refuses a name
  // that is nothing but the extension: ".FSC" fails with 4 > 4, "a.fsc" passes with 5 > 4.
  return path.size() > extension.size() &&
         platform::equalsIgnoreCase(path.substr(path.size() - extension.size()), extension);
}

long long fileSize(std::string_view path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(platform::toHostPath(path), error);
  // A size that cannot be read counts as 0, so it adds nothing to bytesWritten and raises no
  // error.
  return error ? 0 : static_cast<long long>(size);
}

// Answers for one run: no question reaches the user. An existing L2 file is
// kept or replaced by the policy; a file converted or answered for earlier in
// the run is kept without another word, so a mecha that several motions use is
// converted once. A missing file counts as answered "No".
class BatchAnswers : public ConversionPrompts, public PathUserInterface {
 public:
  explicit BatchAnswers(OverwritePolicy policy) : policy_(policy) {}

  // Must run before the conversion of each source, because askOverwrite and missingFile write
  // through current_. The three lists cleared here belong to one source; dealtWith_ is left alone
  // since it has to span the whole run.
  void begin(FileOutcome& outcome) {
    current_ = &outcome;
    skipped_.clear();
    written_.clear();
    failures_.clear();
  }

  int askOverwrite(ConvertedFile kind, std::string_view target, const std::string&) override {
    // Asked ahead of the policy, so even kAlways does not replace a target a second time within
    // the run.
    if (dealtWith(target)) return platform::kIdNo;
    // Entered whatever the answer will be: a later question about the same target gets "No"
    // without adding another note.
    dealtWith_.emplace_back(target);
    if (policy_ == OverwritePolicy::kAlways) return platform::kIdYes;
    skipped_.emplace_back(target);
    current_->notes.push_back(ExistsText(kind, target));
    return platform::kIdNo;
  }

  void reportFailure(const std::string& text) override { failures_.push_back(text); }

  void written(ConvertedFile, std::string_view target) override {
    written_.emplace_back(target);
    // A target replaced after a question is already in dealtWith_; one that was never asked about
    // is entered here.
    if (!dealtWith(target)) dealtWith_.emplace_back(target);
  }

  platform::TWindow* mainWindow() override { return nullptr; }
  std::string applicationName() override { return kApplicationName; }
  int chooseFileL2(const platform::ChooserRequest&, std::string&) override {
    return platform::kIdCancel;
  }
  bool missingFile(std::string_view name, bool) override {
    const std::string note = platform::formatText(platform::sjis("ファイル '%s' が見つかりません。"), std::string(name).c_str());
    // Notes belong to the current source, so a file missed several times is named once for it, and
    // again for another source that misses it too.
    if (std::find(current_->notes.begin(), current_->notes.end(), note) == current_->notes.end())
      current_->notes.push_back(note);
    return false;
  }

  bool dealtWith(std::string_view target) const {
    // Ignoring case, so that two spellings of one path, such as "A.FSC" and "a.fsc", count as the
    // same target.
    return std::any_of(dealtWith_.begin(), dealtWith_.end(),
                       [&](const std::string& known) { return platform::equalsIgnoreCase(known, target); });
  }
  bool wasWritten(std::string_view target) const { return contains(written_, target); }
  bool wasSkipped(std::string_view target) const { return contains(skipped_, target); }
  const std::vector<std::string>& written() const { return written_; }
  const std::vector<std::string>& failures() const { return failures_; }

 private:
  static bool contains(const std::vector<std::string>& list, std::string_view target) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& known) { return platform::equalsIgnoreCase(known, target); });
  }

  OverwritePolicy policy_;
  FileOutcome* current_ = nullptr;
  std::vector<std::string> dealtWith_;
  std::vector<std::string> skipped_;
  std::vector<std::string> written_;
  std::vector<std::string> failures_;
};

// Registers the answers for as long as it lives.
struct Registration {
  // Only the address is handed over, so the answers must outlive this object.
  explicit Registration(BatchAnswers& answers) {
    setConversionPrompts(&answers);
    setPathUserInterface(&answers);
  }
  ~Registration() {
    setPathUserInterface(nullptr);
    setConversionPrompts(nullptr);
  }
  // A copy would clear both registrations when it ended, while the first object still relied on
  // them.
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
};

// The outcome from what the conversion wrote, kept and reported.
void settle(FileOutcome& outcome, const std::string& target, const BatchAnswers& answers) {
  // Covers everything written for this source, so a motion's outcome also lists and sums the
  // mechas written along with it.
  for (const std::string& file : answers.written()) {
    outcome.targets.push_back(file);
    outcome.bytesWritten += fileSize(file);
  }
  if (answers.wasWritten(target)) {
    const std::string thumbnail = ThumbnailPath(target);
    // Both thumbnails must exist: one beside the target alone did not come from this source and is
    // not counted.
    if (platform::fileExists(ThumbnailPath(outcome.source)) && platform::fileExists(thumbnail)) {
      outcome.targets.push_back(thumbnail);
      outcome.bytesWritten += fileSize(thumbnail);
    }
  }
  // The order of these cases matters. A reported failure outranks a written target, so a motion
  // that was written while something else failed is kFailed although its files stay in targets.
  // The skipped test must precede dealtWith, because askOverwrite enters a kept target in both
  // lists.
  if (!answers.failures().empty()) {
    outcome.result = FileResult::kFailed;
    outcome.reasons = answers.failures();
  } else if (answers.wasWritten(target)) {
    outcome.result = FileResult::kConverted;
  } else if (answers.wasSkipped(target)) {
    keptAsItWas(outcome, outcome.design ? ConvertedFile::kMecha : ConvertedFile::kMotion, target);
  } else if (answers.dealtWith(target)) {
    outcome.result = FileResult::kSkipped;
    outcome.reasons.push_back(
        platform::formatText("%s was converted earlier in this run", target.c_str()));
  } else {
    outcome.result = FileResult::kFailed;
    outcome.reasons.push_back(platform::formatText("%s was not written", target.c_str()));
  }
}

// A dry run: what would be written where, read without writing anything.
void plan(FileOutcome& outcome, BatchAnswers& answers) {
  // False only when the policy keeps an existing target. A target dealt with earlier in the run
  // gives true and adds nothing to the outcome.
  const auto consider = [&](const std::string& target, const std::string& source, ConvertedFile kind) {
    if (answers.dealtWith(target)) return true;
    if (platform::fileExists(target) && answers.askOverwrite(kind, target, {}) != platform::kIdYes) return false;
    // Writes no file; it records the target, so that a mecha shared by two motions is planned
    // under the first one only.
    answers.written(kind, target);
    outcome.targets.push_back(target);
    if (platform::fileExists(ThumbnailPath(source))) outcome.targets.push_back(ThumbnailPath(target));
    return true;
  };
  if (outcome.design) {
    const std::string target = MechaTargetPath(outcome.source);
    if (!consider(target, outcome.source, ConvertedFile::kMecha)) keptAsItWas(outcome, ConvertedFile::kMecha, target);
    return;
  }
  const std::string target = MotionTargetPath(outcome.source);
  if (!consider(target, outcome.source, ConvertedFile::kMotion)) {
    keptAsItWas(outcome, ConvertedFile::kMotion, target);
    // A kept motion ends the plan here, and its mechas are not looked at.
    return;
  }
  if (!platform::fileExists(outcome.source)) {
    outcome.result = FileResult::kFailed;
    outcome.reasons.push_back(platform::formatText(platform::sjis("モーションファイル %s を読み込めませんでした"),
                                                   outcome.source.c_str()));
    return;
  }
  // The result is ignored on purpose: a kept mecha does not change the motion's own result. With
  // kNever, a new motion and one existing mecha, the outcome stays kConverted, targets names the
  // motion, and the note about the mecha remains.
  for (const std::string& mecha : MechaFilesOfMotion(outcome.source))
    consider(MechaTargetPath(mecha), mecha, ConvertedFile::kMecha);
}

// The folder must end with a backslash, as names are appended directly: "A\" with the subfolder
// "B" continues as "A\B\". Matches are added to files, which is not cleared, and a folder is
// searched even if its own name carries the extension.
void listFiles(const std::string& folder, std::string_view extension, std::vector<std::string>& files) {
  for (const platform::DirectoryEntry& entry : platform::listDirectory(folder)) {
    const std::string path = folder + entry.name;
    if (entry.isDirectory) {
      listFiles(path + "\\", extension, files);
    } else if (hasExtension(entry.name, extension)) {
      files.push_back(path);
    }
  }
}

void sortByHostPath(std::vector<std::string>& files) {
  std::vector<std::pair<std::string, std::string>> keyed;
  // The move is only a cast at this point; the string is emptied while the pair is built, after
  // its host path has been computed.
  for (std::string& file : files) keyed.emplace_back(platform::toHostPath(file), std::move(file));
  std::sort(keyed.begin(), keyed.end());
  files.clear();
  for (auto& [host, file] : keyed) files.push_back(std::move(file));
}

}  // namespace

bool IsDesignFile(std::string_view source) { return hasExtension(source, ".FSC"); }

bool IsMotionFile(std::string_view source) { return hasExtension(source, ".FRM"); }

std::vector<std::string> AllL1Files() {
  std::vector<std::string> designs;
  std::vector<std::string> motions;
  listFiles(l1Installation().L1MechaDir, ".FSC", designs);
  listFiles(l1Installation().L1MotionDir, ".FRM", motions);
  sortByHostPath(designs);
  sortByHostPath(motions);
  // Appended after sorting each kind separately, so designs stay in front and a mecha that is
  // listed itself is dealt with before the motions that use it.
  designs.insert(designs.end(), motions.begin(), motions.end());
  return designs;
}

BatchSummary RunBatchConversion(const std::vector<std::string>& sources, const BatchOptions& options,
                                const BatchProgress& progress) {
  BatchSummary summary;
  BatchAnswers answers(options.overwrite);
  // Declared after the answers and therefore destroyed first, so the registered pointers are
  // cleared while their object still exists.
  Registration registered(answers);
  for (const std::string& source : sources) {
    // Called before the new outcome is added, so the size is the number finished: with three
    // sources this reports 0, 1 and 2, and the finished call below 1, 2 and 3.
    if (progress.starting) progress.starting(summary.files.size(), sources.size(), source);
    const auto start = std::chrono::steady_clock::now();
    // The reference holds until the next emplace_back, which may move the elements. That is why
    // begin is given the new address in every round.
    FileOutcome& outcome = summary.files.emplace_back();
    outcome.source = source;
    // Decides the branch alone: a source without the design extension is handled as a motion,
    // whatever its extension is.
    outcome.design = IsDesignFile(source);
    answers.begin(outcome);
    if (options.dryRun) {
      plan(outcome, answers);
    } else if (outcome.design) {
      const std::string target = MechaTargetPath(source);
      CopyMechaFile(target, source);
      settle(outcome, target, answers);
    } else {
      const std::string target = MotionTargetPath(source);
      ConvertMotionFile(target, source);
      settle(outcome, target, answers);
      // Relies on settle having set the result. Skipped and failed motions, designs and dry runs
      // leave verified empty.
      if (options.verify && outcome.result == FileResult::kConverted) {
        outcome.verified = VerifyMotionFile(target, source);
        if (!outcome.verified->passed) {
          // Changed before the counting below, so a motion that fails verification counts as
          // failed, though its written files stay in targets.
          outcome.result = FileResult::kFailed;
          outcome.reasons.push_back(outcome.verified->reason);
        }
      }
    }
    // Includes the verification but neither of the progress callbacks.
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Each outcome raises exactly one counter, so the three add up to the number of files.
    switch (outcome.result) {
      case FileResult::kConverted: ++summary.converted; break;
      case FileResult::kSkipped: ++summary.skipped; break;
      case FileResult::kFailed: ++summary.failed; break;
    }
    if (progress.finished) progress.finished(summary.files.size(), sources.size(), outcome);
  }
  return summary;
}
