// The command line's progress lines and summary.
#include "app/batchterminal.h"

#include <cstdio>
#include <ostream>

#include "app/commandline.h"
#include "platform/hostpath.h"

std::string ResultName(FileResult result) {
  switch (result) {
    case FileResult::kConverted: return "converted";
    case FileResult::kSkipped: return "skipped";
    case FileResult::kFailed: return "failed";
  }
  return "failed";
}

std::string FormatSeconds(double seconds) {
  const long long whole = static_cast<long long>(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld", whole / 60, whole % 60);
  return text;
}

void PrintSummary(const BatchSummary& summary, bool dryRun, std::ostream& out) {
  if (dryRun) {
    for (const FileOutcome& file : summary.files) {
      for (const std::string& target : file.targets)
        out << "would write " << platform::shownHostPath(target) << "\n";
    }
  }
  out << (dryRun ? "would be converted " : "converted ") << summary.converted << "\n";
  out << (dryRun ? "would be skipped   " : "skipped   ") << summary.skipped << "\n";
  out << (dryRun ? "would fail         " : "failed    ") << summary.failed << "\n";
  for (const FileOutcome& file : summary.files) {
    if (file.verified && file.verified->passed) out << "verified " << platform::shownHostPath(file.target) << "\n";
    for (const std::string& reason : file.reasons)
      out << ResultName(file.result) << " " << platform::shownHostPath(file.source) << ": " << TerminalText(reason) << "\n";
    for (const std::string& note : file.notes) out << "note " << platform::shownHostPath(file.source) << ": " << TerminalText(note) << "\n";
  }
}

BatchProgress ProgressLines::callbacks() {
  BatchProgress progress;
  progress.starting = [this](std::size_t done, std::size_t total, const std::string& source) {
    if (!terminal_) return;
    err_ << "\r\x1b[K[" << done << "/" << total << "] " << FormatSeconds(elapsed()) << " "
         << platform::shownHostPath(source) << std::flush;
  };
  progress.finished = [this](std::size_t done, std::size_t total, const FileOutcome& outcome) {
    if (terminal_) {
      if (done == total) err_ << "\r\x1b[K" << std::flush;
      return;
    }
    err_ << "[" << done << "/" << total << "] " << (verb_ != nullptr ? verb_ : ResultName(outcome.result).c_str())
         << " " << platform::shownHostPath(outcome.source) << "\n" << std::flush;
  };
  return progress;
}
