// What the command line's batch says on the terminal: the progress of the
// files as they are converted, and the summary once they are.
#pragma once

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "app/batchconversion.h"

// A program path, or a program text, as the terminal shows it: UTF-8, in
// host form, control characters escaped.
std::string ShownPath(const std::string& programPath);
std::string ShownText(const std::string& programText);

// The word for a file's result in the report, the same in every language.
std::string ResultName(FileResult result);

// Minutes and seconds, "mm:ss".
std::string FormatSeconds(double seconds);

// UTF-8 text as it may reach a terminal: control characters (bytes below
// 0x20, 0x7f, the C1 controls U+0080 to U+009F) and bytes that are not UTF-8
// written as escapes (\n, \t, \r, \xNN for each byte), so that a name cannot
// move the cursor, end a line or start an escape sequence.
std::string EscapeControls(std::string_view text);

// The columns text takes on a terminal: two for East Asian wide characters,
// none for combining marks. Text with control characters is to be escaped first.
std::size_t DisplayWidth(std::string_view text);

// Text cut to at most `columns` display columns: whole when it fits, else its
// beginning and end with "…" between them, never splitting a character.
std::string FitToColumns(std::string_view text, std::size_t columns);

// A progress line of at most `columns` columns: prefix, then path cut in its
// middle to the columns left (prefix and path together when prefix alone
// leaves no room).
std::string FitProgressLine(std::string_view prefix, std::string_view path, std::size_t columns);

// How much the command line says: only failures, the progress and the
// summary, or also each file written.
enum class Verbosity { kQuiet, kNormal, kVerbose };

struct ProgressStyle {
  // One line redrawn in place, of `columns` at most; else one line per file.
  bool rewrite = false;
  std::size_t columns = 80;
  Verbosity verbosity = Verbosity::kNormal;
  // A dry run's files are told as checked, whatever they would come to.
  bool dryRun = false;
};

// Progress on standard error: one line that rewrites itself on a terminal,
// one plain line per file elsewhere.
class ProgressLines {
 public:
  ProgressLines(std::ostream& err, const ProgressStyle& style) : err_(err), style_(style) {}

  BatchProgress callbacks();

 private:
  double elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

  std::ostream& err_;
  ProgressStyle style_;
  // Files started so far: the number of the file being converted.
  std::size_t started_ = 0;
  // The progress line last drawn, to draw again below lines printed over it.
  std::string line_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The summary of a batch: counts, then one line per failure, note and check.
// The failures go to err, the rest to out; quiet, only the failures.
void PrintSummary(const BatchSummary& summary, bool dryRun, Verbosity verbosity, std::ostream& out, std::ostream& err);
