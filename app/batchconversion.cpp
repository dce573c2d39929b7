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
#include <filesystem>
#include <system_error>

#include "app/conversioncontext.h"
#include "app/conversionprompts.h"
#include "app/ladderapp.h"
#include "app/mechaconversion.h"
#include "app/motionconversion.h"
#include "motionfile/motionwriter.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/sjis.h"
#include "platform/workerpool.h"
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
  const std::string text = ExistsText(kind, target);
  outcome.notes.erase(std::remove(outcome.notes.begin(), outcome.notes.end(), text), outcome.notes.end());
  outcome.result = FileResult::kSkipped;
  outcome.code = "skipped-existing";
  const auto same = [&](const std::string& kept) { return platform::equalsIgnoreCase(kept, target); };
  if (std::none_of(outcome.kept.begin(), outcome.kept.end(), same)) outcome.kept.push_back(target);
  outcome.reasons.push_back(text);
}

bool hasExtension(std::string_view path, std::string_view extension) {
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

  bool wasWritten(std::string_view target) const { return contains(written, target); }
  bool wasSkipped(std::string_view target) const { return contains(skipped, target); }

  static bool contains(const std::vector<std::string>& list, std::string_view target) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& known) { return platform::equalsIgnoreCase(known, target); });
  }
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

  platform::TWindow* mainWindow() override { return nullptr; }
  std::string applicationName() override { return kApplicationName; }
  int chooseFileL2(const platform::ChooserRequest&, std::string&) override {
    return platform::kIdCancel;
  }
  bool missingFile(std::string_view name, bool) override {
    record_->missing.emplace_back(name);
    const std::string note = platform::formatText(platform::sjis("ファイル '%s' が見つかりません。"), std::string(name).c_str());
    if (std::find(current_->notes.begin(), current_->notes.end(), note) == current_->notes.end())
      current_->notes.push_back(note);
    return false;
  }

  bool dealtWith(std::string_view target) const {
    std::lock_guard lock(mutex_);
    return dealtWithLocked(target);
  }

 private:
  bool dealtWithLocked(std::string_view target) const { return FileRecord::contains(dealtWith_, target); }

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

 private:
  BatchAnswers& answers_;
  FileRecord& record_;
};

// The code of a conversion that failed, from what it came to: the refusals of
// a target's name (too long, outside its L2 folder, a mecha name the L2 file
// cannot hold), a frame range past the writer's bound, a source that could
// not be read, else a write that failed.
std::string failureCode(const FileOutcome& outcome, const FileRecord& record, platform::FolderListings& listings) {
  if (!platform::fileExists(outcome.source, &listings)) return "missing-file";
  if (!record.conversion) return "write-failed";
  const ConversionOutcome& conversion = *record.conversion;
  const int error = conversion.systemError;
  if (conversion.result == ConversionResult::kRefused) {
    if (error == ENAMETOOLONG || error == EPERM) return "refused-name";
    if (error == 0 || error == ENOMEM) return outcome.design ? "write-failed" : "read-failed";
    return "write-failed";
  }
  if (error == EFBIG) return "too-many-frames";
  if (error == EINVAL) return "refused-name";
  return "write-failed";
}

// The code of a file converted: whether the search path missed a mecha or
// some other file (a shape, a unit) that the L2 file is written without.
std::string convertedCode(const FileRecord& record) {
  if (record.missing.empty()) return "converted";
  const bool mecha = std::any_of(record.missing.begin(), record.missing.end(),
                                 [](const std::string& name) { return hasExtension(name, ".FSC"); });
  return mecha ? "missing-mecha" : "missing-file";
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
    outcome.code = failureCode(outcome, record, listings);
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
        platform::formatText("%s was converted earlier in this run", target.c_str()));
  } else {
    outcome.result = FileResult::kFailed;
    outcome.code = "write-failed";
    outcome.reasons.push_back(platform::formatText("%s was not written", target.c_str()));
  }
}

void planFile(ConversionContext& run, FileOutcome& outcome, FileRecord& record, BatchAnswers& answers);

// A dry run: what would be written where, read without writing anything.
void plan(ConversionContext& run, FileOutcome& outcome, FileRecord& record, BatchAnswers& answers) {
  planFile(run, outcome, record, answers);
  for (const std::string& kept : record.skipped) {
    const auto same = [&](const std::string& known) { return platform::equalsIgnoreCase(known, kept); };
    if (std::none_of(outcome.kept.begin(), outcome.kept.end(), same)) outcome.kept.push_back(kept);
  }
  if (outcome.code.empty()) outcome.code = convertedCode(record);
}

void planFile(ConversionContext& run, FileOutcome& outcome, FileRecord& record, BatchAnswers& answers) {
  const auto consider = [&](const std::string& target, const std::string& source, ConvertedFile kind) {
    if (answers.dealtWith(target)) return true;
    if (platform::fileExists(target, &run.listings()) && answers.askOverwrite(kind, target, {}) != platform::kIdYes)
      return false;
    answers.noteWritten(record, kind, target);
    outcome.targets.push_back(target);
    if (platform::fileExists(ThumbnailPath(source), &run.listings())) outcome.targets.push_back(ThumbnailPath(target));
    return true;
  };
  if (outcome.design) {
    const std::string target = MechaTargetPath(run, outcome.source);
    if (!consider(target, outcome.source, ConvertedFile::kMecha)) keptAsItWas(outcome, ConvertedFile::kMecha, target);
    return;
  }
  const std::string target = MotionTargetPath(run, outcome.source);
  if (!consider(target, outcome.source, ConvertedFile::kMotion)) {
    keptAsItWas(outcome, ConvertedFile::kMotion, target);
    return;
  }
  if (!platform::fileExists(outcome.source, &run.listings())) {
    outcome.result = FileResult::kFailed;
    outcome.code = "missing-file";
    outcome.reasons.push_back(platform::formatText(platform::sjis("モーションファイル %s を読み込めませんでした"),
                                                   outcome.source.c_str()));
    return;
  }
  for (const std::string& mecha : MechaFilesOfMotion(run, outcome.source))
    consider(MechaTargetPath(run, mecha), mecha, ConvertedFile::kMecha);
}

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
  for (std::string& file : files) keyed.emplace_back(platform::toHostPath(file), std::move(file));
  std::sort(keyed.begin(), keyed.end());
  files.clear();
  for (auto& [host, file] : keyed) files.push_back(std::move(file));
}

}  // namespace

bool IsDesignFile(std::string_view source) { return hasExtension(source, ".FSC"); }

bool IsMotionFile(std::string_view source) { return hasExtension(source, ".FRM"); }

std::vector<std::string> AllL1Files(const L1Installation& l1) {
  std::vector<std::string> designs;
  std::vector<std::string> motions;
  listFiles(l1.L1MechaDir, ".FSC", designs);
  listFiles(l1.L1MotionDir, ".FRM", motions);
  sortByHostPath(designs);
  sortByHostPath(motions);
  designs.insert(designs.end(), motions.begin(), motions.end());
  return designs;
}

BatchSummary RunBatchConversion(const ToolsetSettings& settings, const L1Installation& l1,
                                const std::vector<std::string>& sources, const BatchOptions& options,
                                const BatchProgress& progress) {
  BatchSummary summary;
  // Outcomes are filled in by the threads writing motions: they must not move.
  summary.files.reserve(sources.size());
  std::vector<FileRecord> records(sources.size());
  BatchAnswers answers(options.overwrite);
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
