// The command line's conversions of many files.
#include "app/batchconversion.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <filesystem>
#include <system_error>

#include "app/batchinputs.h"
#include "app/conversioncontext.h"
#include "app/conversionprompts.h"
#include "app/ladderapp.h"
#include "app/mechaconversion.h"
#include "app/motionconversion.h"
#include "motionfile/motionwriter.h"
#include "platform/fileidentity.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/sjis.h"
#include "platform/translation.h"
#include "platform/workerpool.h"
#include "platform/ui.h"
#include "text/path.h"

namespace {

// Why an existing L2 file was kept: the first sentence of its overwrite question.
std::string ExistsText(ConvertedFile kind, std::string_view target) {
  const char* format = kind == ConvertedFile::kMecha ? platform::trSjis("The mecha %s already exists.")
                                                     : platform::trSjis("The motion %s already exists.");
  return platform::formatText(format, std::string(target).c_str());
}

// Whether list holds target, compared as the program compares file names.
bool holds(const std::vector<std::string>& list, std::string_view target) {
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& known) { return platform::equalsIgnoreCase(known, target); });
}

void addOnce(std::vector<std::string>& list, const std::string& target) {
  if (!holds(list, target)) list.push_back(target);
}

// The file was kept: the note that says so becomes its reason.
void keptAsItWas(FileOutcome& outcome, ConvertedFile kind, const std::string& target) {
  const std::string text = ExistsText(kind, target);
  outcome.notes.erase(std::remove(outcome.notes.begin(), outcome.notes.end(), text), outcome.notes.end());
  outcome.result = FileResult::kSkipped;
  outcome.code = "skipped-existing";
  addOnce(outcome.kept, target);
  outcome.reasons.push_back(text);
}

bool hasExtension(std::string_view path, std::string_view extension) {
  // The strict comparison keeps the subtraction from wrapping on short text and refuses a name
  // that is nothing but the extension: ".FSC" fails with 4 > 4, "a.fsc" passes with 5 > 4.
  return path.size() > extension.size() &&
         platform::equalsIgnoreCase(path.substr(path.size() - extension.size()), extension);
}

long long fileSize(std::string_view path, platform::FolderListings& listings) {
  std::error_code error;
  const auto size = std::filesystem::file_size(platform::toHostPath(path, &listings), error);
  return error ? 0 : static_cast<long long>(size);
}

// What one file's conversion wrote, kept and was told of failing.
struct FileRecord {
  std::vector<std::string> skipped;
  std::vector<std::string> written;
  std::vector<std::string> failures;
  // The files the search path did not find.
  std::vector<std::string> missing;
  // What the conversion itself came to, once it has ended.
  std::optional<ConversionOutcome> conversion;

  bool wasWritten(std::string_view target) const { return holds(written, target); }
  bool wasSkipped(std::string_view target) const { return holds(skipped, target); }
};

// Answers for one run: no question reaches the user. An existing L2 file is
// kept or replaced by the policy; a file converted or answered for earlier in
// the run is kept without another word, so a mecha that several motions use is
// converted once. A missing file counts as answered "No". The questions come
// from the run's own thread; what a motion written on another thread tells
// goes to its file's record (through RecordedWrites), so the files dealt with
// are kept under a lock.
class BatchAnswers : public ConversionPrompts, public PathUserInterface {
 public:
  explicit BatchAnswers(OverwritePolicy policy) : policy_(policy) {}

  void begin(FileOutcome& outcome, FileRecord& record) {
    current_ = &outcome;
    record_ = &record;
  }

  int askOverwrite(ConvertedFile kind, std::string_view target, const std::string&) override {
    std::lock_guard lock(mutex_);
    if (dealtWithLocked(target)) return platform::kIdNo;
    dealtWith_.emplace_back(target);
    if (policy_ == OverwritePolicy::kAlways) return platform::kIdYes;
    record_->skipped.emplace_back(target);
    current_->notes.push_back(ExistsText(kind, target));
    return platform::kIdNo;
  }

  void reportFailure(const std::string& text) override { record_->failures.push_back(text); }

  void written(ConvertedFile kind, std::string_view target) override { noteWritten(*record_, kind, target); }

  void noteWritten(FileRecord& record, ConvertedFile, std::string_view target) {
    record.written.emplace_back(target);
    std::lock_guard lock(mutex_);
    if (!dealtWithLocked(target)) dealtWith_.emplace_back(target);
  }

  // With `never` a write never replaces: a file that appears after the run
  // found it missing is kept, as one found there would have been.
  bool keepsEveryExistingFile() const override { return policy_ == OverwritePolicy::kNever; }
  void keptExisting(ConvertedFile kind, std::string_view target) override {
    noteKept(*record_, kind, target);
    current_->notes.push_back(ExistsText(kind, target));
  }

  void noteKept(FileRecord& record, ConvertedFile, std::string_view target) {
    record.skipped.emplace_back(target);
    std::lock_guard lock(mutex_);
    if (!dealtWithLocked(target)) dealtWith_.emplace_back(target);
  }

  platform::TWindow* mainWindow() override { return nullptr; }
  std::string applicationName() override { return kApplicationName; }
  int chooseFileL2(const platform::ChooserRequest&, std::string&) override {
    return platform::kIdCancel;
  }
  bool missingFile(std::string_view name, bool) override {
    record_->missing.emplace_back(name);
    const std::string note =
        platform::formatText(platform::trSjis("The file '%s' was not found."), std::string(name).c_str());
    if (std::find(current_->notes.begin(), current_->notes.end(), note) == current_->notes.end())
      current_->notes.push_back(note);
    return false;
  }

  bool dealtWith(std::string_view target) const {
    std::lock_guard lock(mutex_);
    return dealtWithLocked(target);
  }

 private:
  bool dealtWithLocked(std::string_view target) const { return holds(dealtWith_, target); }

  OverwritePolicy policy_;
  FileOutcome* current_ = nullptr;
  FileRecord* record_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<std::string> dealtWith_;
};

// The prompts of a motion written on another thread: what it tells goes to
// its own file's record.
class RecordedWrites : public ConversionPrompts {
 public:
  RecordedWrites(BatchAnswers& answers, FileRecord& record) : answers_(answers), record_(record) {}

  int askOverwrite(ConvertedFile, std::string_view, const std::string&) override { return platform::kIdCancel; }
  void reportFailure(const std::string& text) override { record_.failures.push_back(text); }
  void written(ConvertedFile kind, std::string_view target) override { answers_.noteWritten(record_, kind, target); }
  bool keepsEveryExistingFile() const override { return answers_.keepsEveryExistingFile(); }
  // Only a design or a motion itself is written here; its outcome says that it was kept.
  void keptExisting(ConvertedFile kind, std::string_view target) override { answers_.noteKept(record_, kind, target); }

 private:
  BatchAnswers& answers_;
  FileRecord& record_;
};

// The code of a conversion that failed, from what it came to: the refusals of
// a target's name (too long, outside its L2 folder, a mecha name the L2 file
// cannot hold), a frame range past the writer's bound, a source that could
// not be read, else a write that failed.
std::string conversionFailureCode(const FileOutcome& outcome, const FileRecord& record,
                                  platform::FolderListings& listings) {
  if (!platform::fileExists(outcome.source, &listings)) return "missing-file";
  if (!record.conversion) return "write-failed";
  const ConversionOutcome& conversion = *record.conversion;
  const int error = conversion.systemError;
  // The writer's bounds, as the dry run names them.
  if (conversion.frames > 0) return "too-many-frames";
  if (error == EFBIG) return "too-large";
  if (conversion.result == ConversionResult::kRefused) {
    if (error == ENAMETOOLONG || error == EPERM) return "refused-name";
    if (error == 0 || error == ENOMEM) return outcome.design ? "write-failed" : "read-failed";
    return "write-failed";
  }
  if (error == EINVAL) return "refused-name";
  return "write-failed";
}

// The code of a file converted: whether the search path missed a mecha or
// some other file (a shape, a unit) that the L2 file is written without.
std::string convertedCode(const FileRecord& record) {
  if (record.missing.empty()) return "converted";
  const bool mecha = std::any_of(record.missing.begin(), record.missing.end(),
                                 [](const std::string& name) { return hasExtension(name, ".FSC"); });
  return mecha ? "missing-mecha" : "missing-part";
}

// The outcome from what the conversion wrote, kept and reported.
void settle(FileOutcome& outcome, const std::string& target, const FileRecord& record, const BatchAnswers& answers,
            platform::FolderListings& listings) {
  for (const std::string& file : record.written) {
    outcome.targets.push_back(file);
    outcome.bytesWritten += fileSize(file, listings);
  }
  if (record.wasWritten(target)) {
    const std::string thumbnail = ThumbnailPath(target);
    if (platform::fileExists(ThumbnailPath(outcome.source), &listings) && platform::fileExists(thumbnail, &listings)) {
      outcome.targets.push_back(thumbnail);
      outcome.bytesWritten += fileSize(thumbnail, listings);
    }
  }
  outcome.kept = record.skipped;
  if (!record.failures.empty()) {
    outcome.result = FileResult::kFailed;
    outcome.reasons = record.failures;
    outcome.code = conversionFailureCode(outcome, record, listings);
  } else if (record.wasWritten(target)) {
    outcome.result = FileResult::kConverted;
    outcome.code = convertedCode(record);
  } else if (record.wasSkipped(target)) {
    keptAsItWas(outcome, outcome.design ? ConvertedFile::kMecha : ConvertedFile::kMotion, target);
  } else if (answers.dealtWith(target)) {
    outcome.result = FileResult::kSkipped;
    outcome.code = "skipped-earlier";
    outcome.kept.push_back(target);
    outcome.reasons.push_back(
        platform::formatText(platform::trSjis("%s was converted earlier in this run"), target.c_str()));
  } else {
    outcome.result = FileResult::kFailed;
    outcome.code = "write-failed";
    outcome.reasons.push_back(platform::formatText(platform::trSjis("%s was not written"), target.c_str()));
  }
}

// The code of a failure found in a dry run.
const char* failureCode(const MotionRehearsal& rehearsal) {
  const ConversionOutcome& ended = *rehearsal.outcome;
  if (ended.frames > 0) return "too-many-frames";
  if (!rehearsal.reachedReading) return "refused-target";
  if (!rehearsal.read) return "read-failed";
  return ended.systemError == EINVAL ? "refused-name" : "too-large";
}

// A dry run: the file is taken through the steps of its conversion as far as
// they go without writing (the overwrite answers, the frame file and its
// mechas read through the run's caches), and what would be written where is
// recorded as if it had been. Nothing is made, copied or written.
void planFile(ConversionContext& run, FileOutcome& outcome, FileRecord& record, BatchAnswers& answers) {
  const std::string& target = outcome.target;
  const ConvertedFile kind = outcome.design ? ConvertedFile::kMecha : ConvertedFile::kMotion;
  // A target written or kept earlier in the run is kept, as the conversion
  // keeps it.
  if (answers.dealtWith(target)) {
    outcome.result = FileResult::kSkipped;
    outcome.code = "skipped-earlier";
    outcome.reasons.push_back(platform::formatText("%s was converted earlier in this run", target.c_str()));
    return;
  }
  // Whether target would be written: not when it exists and the policy keeps it.
  const auto wouldWrite = [&](const std::string& file, ConvertedFile fileKind) {
    if (answers.dealtWith(file)) return false;
    const std::string question;  // nobody reads it: the policy answers
    return !platform::fileExists(file, &run.listings()) || answers.askOverwrite(fileKind, file, question) == platform::kIdYes;
  };
  const auto written = [&](const std::string& file, const std::string& source, ConvertedFile fileKind) {
    answers.noteWritten(record, fileKind, file);
    outcome.targets.push_back(file);
    if (platform::fileExists(ThumbnailPath(source), &run.listings())) outcome.targets.push_back(ThumbnailPath(file));
  };
  // A mecha's copy that would fail, as the copy tells it.
  const auto copyFails = [&](const std::string& file, const char* code, int errorNumber) {
    outcome.result = FileResult::kFailed;
    outcome.code = code;
    // TRANSLATORS: the L2 mecha, then the system's reason.
    outcome.reasons.push_back(platform::formatText(platform::trSjis("Copying the mecha %s failed: %s"),
                                                   platform::displayPath(file).c_str(),
                                                   platform::errorText(errorNumber).c_str()));
  };
  if (outcome.design) {
    if (const int refusal = TargetRefusal(target, run.settings().MechaDir); refusal != 0)
      return copyFails(target, "refused-target", refusal);
    if (!wouldWrite(target, kind)) {
      keptAsItWas(outcome, kind, target);
      outcome.code = "skipped-existing";
      return;
    }
    if (!platform::fileExists(outcome.source, &run.listings())) return copyFails(target, "missing-file", ENOENT);
    written(target, outcome.source, kind);
    outcome.code = "converted";
    return;
  }

  std::vector<std::pair<std::string, std::string>> mechas;  // target, source
  std::vector<std::pair<std::string, int>> refusedMechas;    // target, why
  const MotionRehearsal rehearsal =
      RehearseMotionConversion(run, target, outcome.source, [&](const std::string& mechaTarget, const std::string& mecha) {
        // A refused copy fails the file; the motion is still written.
        if (const int refusal = TargetRefusal(mechaTarget, run.settings().MechaDir); refusal != 0) {
          refusedMechas.emplace_back(mechaTarget, refusal);
        } else if (wouldWrite(mechaTarget, ConvertedFile::kMecha)) {
          mechas.emplace_back(mechaTarget, mecha);
        }
      });
  if (rehearsal.reachedReading) {
    outcome.dryRun = DryRunDetails{rehearsal.read,          rehearsal.objects,       rehearsal.lastFrame,
                                   rehearsal.missingMechas, rehearsal.missingShapes, rehearsal.missingUnits};
  }
  if (rehearsal.outcome && rehearsal.outcome->result == ConversionResult::kKept) {
    keptAsItWas(outcome, kind, target);
    outcome.code = "skipped-existing";
    return;
  }
  if (!rehearsal.outcome) written(target, outcome.source, kind);
  // The mechas are copied before the motion is written, also when the writer
  // then refuses it.
  for (const auto& [mechaTarget, mecha] : mechas) written(mechaTarget, mecha, ConvertedFile::kMecha);
  for (const auto& [mechaTarget, refusal] : refusedMechas) copyFails(mechaTarget, "refused-target", refusal);
  if (rehearsal.outcome) {
    outcome.result = FileResult::kFailed;
    outcome.code = failureCode(rehearsal);
    outcome.reasons.push_back(rehearsal.outcome->reason);
    return;
  }
  if (!refusedMechas.empty()) return;
  outcome.code = !rehearsal.missingMechas.empty()                                        ? "missing-mecha"
                 : !rehearsal.missingShapes.empty() || !rehearsal.missingUnits.empty() ? "missing-part"
                                                                                        : "converted";
}

// A dry run, and the existing L2 files it would leave as they are.
void plan(ConversionContext& run, FileOutcome& outcome, FileRecord& record, BatchAnswers& answers) {
  planFile(run, outcome, record, answers);
  for (const std::string& kept : record.skipped) addOnce(outcome.kept, kept);
}

// A source whose host name holds a backslash has no program name: read as a
// folder and a file in it, it would name no file and make that folder under
// L2. It is refused before anything is made for it.
bool refusedName(FileOutcome& outcome, platform::FolderListings& listings) {
  if (platform::fileExists(outcome.source, &listings)) return false;
  const std::optional<std::string> host = platform::hostFileWithBackslash(outcome.source, &listings);
  if (!host) return false;
  outcome.result = FileResult::kFailed;
  outcome.code = "refused-name";
  outcome.reasons.push_back(platform::formatText(
      platform::trSjis(
          "%s: a backslash in a file name cannot be converted, since KIRO-L1 takes it for a folder; rename the file"),
      platform::toSjis(platform::printableHostPath(*host)).c_str()));
  return true;
}

// A source that cannot be read fails alone, before anything is decided for
// it; one too large is left to its reader, which says so in its own words.
bool failedUnreadable(FileOutcome& outcome) {
  const int problem = platform::readProblem(outcome.source);
  if (problem == 0 || problem == EFBIG) return false;
  outcome.result = FileResult::kFailed;
  outcome.code = problem == ENOENT ? "missing-file" : "read-failed";
  if (problem == ENOENT) {
    outcome.reasons.push_back(platform::trSjis("no such file"));
  } else if (problem == EISDIR) {
    outcome.reasons.push_back(platform::trSjis("cannot be read: it is a folder"));
  } else if (problem == EINVAL) {
    outcome.reasons.push_back(platform::trSjis("cannot be read: it is not a regular file"));
  } else {
    // TRANSLATORS: the system's reason.
    outcome.reasons.push_back(
        platform::formatText(platform::trSjis("cannot be read: %s"), platform::errorText(problem).c_str()));
  }
  return true;
}

// The first source of each L2 file of the run's sources, keyed ignoring case
// as the targets are matched. A second source for one target would overwrite
// the first's file, or be kept as if it were written: it fails, naming both.
class TargetClaims {
 public:
  bool failedAsDuplicate(FileOutcome& outcome) {
    const auto [first, added] = claims_.emplace(platform::foldIgnoringCase(outcome.target), outcome.source);
    if (added || sameFile(first->second, outcome.source)) return false;
    outcome.result = FileResult::kFailed;
    outcome.code = "duplicate-target";
    // TRANSLATORS: the L2 file, then the L1 file given before this one that has the same L2 file.
    outcome.reasons.push_back(platform::formatText(platform::trSjis("%s is also the L2 file of %s, given before it"),
                                                   outcome.target.c_str(), first->second.c_str()));
    return true;
  }

 private:
  // Names that differ only in case are two files on the host, and one L2 file.
  static bool sameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    const std::optional<platform::FileState> stateA = platform::fileState(a);
    const std::optional<platform::FileState> stateB = platform::fileState(b);
    return stateA && stateB && stateA->device == stateB->device && stateA->inode == stateB->inode;
  }

  std::unordered_map<std::string, std::string> claims_;
};

}  // namespace

bool IsDesignFile(std::string_view source) { return hasExtension(source, ".FSC"); }

bool IsMotionFile(std::string_view source) { return hasExtension(source, ".FRM"); }

std::vector<std::string> AllL1Files(const L1Installation& l1) { return WalkL1Files(l1).files; }

BatchSummary RunBatchConversion(const ToolsetSettings& settings, const L1Installation& l1,
                                const std::vector<std::string>& sources, const BatchOptions& options,
                                const BatchProgress& progress) {
  BatchSummary summary;
  // Outcomes are filled in by the threads writing motions: they must not move.
  summary.files.reserve(sources.size());
  std::vector<FileRecord> records(sources.size());
  BatchAnswers answers(options.overwrite);
  TargetClaims claims;
  ConversionContext run(settings, l1, answers, &answers);

  // Everything that depends on the files before it (the overwrite answers,
  // the mechas read through the run's caches, the mechas copied) is done here
  // in the files' order; the copy of a design or the writing of a motion's L2
  // file then runs as a task of the pool while the next files are prepared,
  // at most `jobs` files at once (with one job, here and now). A motion's
  // check waits for every file before it, as it would in order, and the files
  // are finished (counted, told) in their order: every byte written and every
  // outcome are those of one file after another.
  const std::size_t jobs = options.dryRun ? 1 : std::max<std::size_t>(options.jobs, 1);
  // The motions written at once and the rows of each share one pool of a
  // thread per processor: each motion is written by a task of the pool, and
  // its rows are made by further tasks of it (or by the writing task itself
  // when every worker is busy).
  const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::optional<platform::WorkerPool> pool;
  if (jobs > 1) {
    pool.emplace(processors);
    run.setWriting({.threads = motionWriterThreads(), .pool = &*pool});
  }
  struct InFlight {
    std::chrono::steady_clock::time_point start;
    std::optional<PreparedMotion> prepared;
    std::unique_ptr<RecordedWrites> prompts;
    bool writing = false;  // by a task of the pool
    bool done = false;     // under the lock
  };
  std::vector<InFlight> files(sources.size());
  // The tasks writing motions; the run waits for them all before it ends.
  std::optional<platform::TaskGroup> writers;
  if (pool) writers.emplace(*pool);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t running = 0;   // files the pool's tasks have not done, under the lock
  std::size_t finished = 0;  // files finished in order

  const auto count = [&](FileOutcome& outcome) {
    switch (outcome.result) {
      case FileResult::kConverted: ++summary.converted; break;
      case FileResult::kSkipped: ++summary.skipped; break;
      case FileResult::kFailed: ++summary.failed; break;
    }
  };
  // Finishes, in order, the files whose work is done; the scenes go here, on
  // the run's thread, since they share shapes with its caches.
  const auto finishDone = [&]() {
    for (;;) {
      {
        std::lock_guard lock(mutex);
        if (finished == summary.files.size() || !files[finished].done) return;
      }
      InFlight& file = files[finished];
      file.prepared.reset();
      file.prompts.reset();
      FileOutcome& outcome = summary.files[finished];
      count(outcome);
      ++finished;
      if (progress.finished) progress.finished(finished, sources.size(), outcome);
    }
  };
  const auto waitUntil = [&](const auto& condition) {
    std::unique_lock lock(mutex);
    changed.wait(lock, condition);
  };
  const auto markDone = [&](std::size_t index) {
    std::lock_guard lock(mutex);
    files[index].done = true;
    if (files[index].writing) --running;
    changed.notify_all();
  };
  const auto verify = [&](FileOutcome& outcome, std::size_t index) {
    if (!options.verify || outcome.result != FileResult::kConverted) return;
    // The check reads the mechas the files before this one copied.
    waitUntil([&] {
      for (std::size_t earlier = 0; earlier < index; ++earlier) {
        if (!files[earlier].done) return false;
      }
      return true;
    });
    outcome.verified = VerifyMotionFile(run.settings(), run.l1(), outcome.target, outcome.source);
    if (!outcome.verified->passed) {
      outcome.result = FileResult::kFailed;
      outcome.code = "verify-failed";
      outcome.reasons.push_back(outcome.verified->reason);
    }
  };
  const auto seconds = [](std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // The rest of file index, once what depends on the files before it is
  // decided: its writing (told to the file's own record), its outcome
  // settled, a motion written checked. A task of the pool when there is one.
  const auto write = [&](std::size_t index, std::function<ConversionOutcome(ConversionPrompts&)> rest) {
    InFlight& file = files[index];
    file.prompts = std::make_unique<RecordedWrites>(answers, records[index]);
    auto task = [&, index, rest = std::move(rest)] {
      FileOutcome& outcome = summary.files[index];
      InFlight& written = files[index];
      records[index].conversion = rest(*written.prompts);
      settle(outcome, outcome.target, records[index], answers, run.listings());
      if (!outcome.design) verify(outcome, index);
      outcome.seconds = seconds(written.start);
      markDone(index);
    };
    if (!writers) return task();
    std::lock_guard lock(mutex);
    ++running;
    file.writing = true;
    writers->run(std::move(task));
  };

  for (std::size_t index = 0; index < sources.size(); ++index) {
    const std::string& source = sources[index];
    finishDone();
    if (options.stopRequested && options.stopRequested()) {
      summary.interrupted = true;
      break;
    }
    FileOutcome& outcome = summary.files.emplace_back();
    FileRecord& record = records[index];
    InFlight& file = files[index];
    outcome.source = source;
    outcome.design = IsDesignFile(source);
    outcome.target = outcome.design ? MechaTargetPath(run, source) : MotionTargetPath(run, source);
    // A file whose L2 file is still being written by an earlier file is
    // decided once that one is done, as it would be in order; a motion, whose
    // mechas may be designs still being copied, once every design before it
    // is done.
    for (std::size_t earlier = finished; earlier < index; ++earlier) {
      const bool sameTarget = platform::equalsIgnoreCase(summary.files[earlier].target, outcome.target);
      if (!sameTarget && !(summary.files[earlier].design && !outcome.design)) continue;
      waitUntil([&] { return files[earlier].done; });
    }
    waitUntil([&] { return running + 1 < jobs || running == 0; });
    finishDone();
    if (progress.starting) progress.starting(finished, sources.size(), source);
    file.start = std::chrono::steady_clock::now();
    answers.begin(outcome, record);
    if (refusedName(outcome, run.listings()) || failedUnreadable(outcome) || claims.failedAsDuplicate(outcome)) {
      // Nothing is made for it, not even its folder.
      outcome.seconds = seconds(file.start);
      markDone(index);
      continue;
    }
    if (options.dryRun) {
      plan(run, outcome, record, answers);
    } else if (outcome.design) {
      record.conversion = PrepareMechaCopy(run, outcome.target, source);
      if (!record.conversion) {
        write(index, [&, index](ConversionPrompts& prompts) {
          return FinishMechaCopy(run, prompts, summary.files[index].target, summary.files[index].source);
        });
        continue;
      }
      settle(outcome, outcome.target, record, answers, run.listings());
    } else {
      file.prepared = PrepareMotionConversion(run, outcome.target, source);
      record.conversion = file.prepared->outcome;
      if (!file.prepared->outcome) {
        write(index, [&, index](ConversionPrompts& prompts) {
          return FinishMotionConversion(run.conversion(), run.writing(), prompts, *files[index].prepared);
        });
        continue;
      }
      settle(outcome, outcome.target, record, answers, run.listings());
    }
    outcome.seconds = seconds(file.start);
    markDone(index);
  }
  while (finished < summary.files.size()) {
    waitUntil([&] { return files[finished].done; });
    finishDone();
  }
  if (writers) writers->wait();
  return summary;
}
