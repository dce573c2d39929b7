// The command line's progress lines and summary, and the text of names as
// they may reach a terminal.
#include "app/batchterminal.h"

#include <locale.h>
#include <wchar.h>

#include <cstdio>
#include <ostream>
#include <vector>

#include "app/commandline.h"
#include "app/dryrun.h"
#include "platform/format.h"
#include "platform/hostpath.h"
#include "platform/translation.h"

namespace {

constexpr std::string_view kEllipsis = "…";  // one column

// A code point at the start of a text and the bytes it takes; no bytes when
// the text does not start with UTF-8 (overlong forms and surrogates included).
struct CodePoint {
  char32_t value = 0;
  std::size_t length = 0;
};

CodePoint decode(std::string_view text) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return {};
  }
  if (text.size() < length) return {};
  for (std::size_t at = 1; at < length; ++at) {
    if ((byte(at) & 0xC0) != 0x80) return {};
    value = (value << 6) | (byte(at) & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
  return {value, length};
}

bool isControl(char32_t value) { return value < 0x20 || value == 0x7F || (value >= 0x80 && value <= 0x9F); }

// Where no UTF-8 locale can be made: the wide blocks of East Asian scripts
// and the combining diacritics, enough for the names of these installations.
int fallbackColumns(char32_t value) {
  if (value >= 0x300 && value <= 0x36F) return 0;
  const bool wide = (value >= 0x1100 && value <= 0x115F) || (value >= 0x2E80 && value <= 0xA4CF && value != 0x303F) ||
                    (value >= 0xAC00 && value <= 0xD7A3) || (value >= 0xF900 && value <= 0xFAFF) ||
                    (value >= 0xFE30 && value <= 0xFE4F) || (value >= 0xFF00 && value <= 0xFF60) ||
                    (value >= 0xFFE0 && value <= 0xFFE6) || (value >= 0x1F300 && value <= 0x1F64F) ||
                    (value >= 0x20000 && value <= 0x3FFFD);
  return wide ? 2 : 1;
}

// The character widths of the C library's UTF-8 locale, built into it, so the
// widths do not depend on the locales a machine has generated or the user's own.
class Utf8Widths {
 public:
  Utf8Widths() : previous_(locale() != nullptr ? ::uselocale(locale()) : nullptr) {}
  ~Utf8Widths() {
    if (previous_ != nullptr) ::uselocale(previous_);
  }
  Utf8Widths(const Utf8Widths&) = delete;
  Utf8Widths& operator=(const Utf8Widths&) = delete;

  int columns(char32_t value) const {
    if (previous_ == nullptr) return fallbackColumns(value);
    const int width = ::wcwidth(static_cast<wchar_t>(value));
    // Unassigned characters: most terminals give them a column.
    return width < 0 ? 1 : width;
  }

 private:
  static locale_t locale() {
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return utf8;
  }

  locale_t previous_;
};

// A character of a text: where its bytes start and the columns it takes.
struct Glyph {
  std::size_t begin = 0;
  int columns = 0;
};

std::vector<Glyph> glyphsOf(std::string_view text) {
  const Utf8Widths widths;
  std::vector<Glyph> glyphs;
  for (std::size_t at = 0; at < text.size();) {
    const CodePoint point = decode(text.substr(at));
    if (point.length == 0) {
      glyphs.push_back({at, 1});
      ++at;
      continue;
    }
    glyphs.push_back({at, widths.columns(point.value)});
    at += point.length;
  }
  return glyphs;
}

void appendEscape(std::string& text, unsigned char byte) {
  switch (byte) {
    case '\n': text += "\\n"; return;
    case '\t': text += "\\t"; return;
    case '\r': text += "\\r"; return;
    default: break;
  }
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\x%02x", byte);
  text += escape;
}

// A file finished, as the progress tells it.
std::string finishedLine(FileResult result, bool dryRun, const std::string& path) {
  if (dryRun) return platform::formatText(platform::tr("checked %s"), path.c_str());
  switch (result) {
    case FileResult::kConverted: return platform::formatText(platform::tr("converted %s"), path.c_str());
    case FileResult::kSkipped: return platform::formatText(platform::tr("skipped %s"), path.c_str());
    case FileResult::kFailed: break;
  }
  return platform::formatText(platform::tr("failed %s"), path.c_str());
}

// Why a file came to its result, as the summary tells it.
std::string reasonLine(FileResult result, const std::string& path, const std::string& reason) {
  // TRANSLATORS: the L1 file, then why it was skipped or failed.
  const char* format = result == FileResult::kFailed    ? platform::tr("failed %s: %s")
                       : result == FileResult::kSkipped ? platform::tr("skipped %s: %s")
                                                        : platform::tr("converted %s: %s");
  return platform::formatText(format, path.c_str(), reason.c_str());
}

}  // namespace

std::string ShownPath(const std::string& programPath) { return EscapeControls(platform::shownHostPath(programPath)); }

std::string ShownText(const std::string& programText) { return EscapeControls(TerminalText(programText)); }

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

std::string EscapeControls(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const CodePoint point = decode(text.substr(at));
    if (point.length != 0 && !isControl(point.value)) {
      shown.append(text.substr(at, point.length));
      at += point.length;
      continue;
    }
    const std::size_t length = point.length == 0 ? 1 : point.length;
    for (std::size_t byte = at; byte < at + length; ++byte) appendEscape(shown, static_cast<unsigned char>(text[byte]));
    at += length;
  }
  return shown;
}

std::size_t DisplayWidth(std::string_view text) {
  std::size_t columns = 0;
  for (const Glyph& glyph : glyphsOf(text)) columns += static_cast<std::size_t>(glyph.columns);
  return columns;
}

std::string FitToColumns(std::string_view text, std::size_t columns) {
  const std::vector<Glyph> glyphs = glyphsOf(text);
  std::size_t total = 0;
  for (const Glyph& glyph : glyphs) total += static_cast<std::size_t>(glyph.columns);
  if (total <= columns) return std::string(text);
  if (columns == 0) return {};

  // The end of a path names the file, so it gets the larger half.
  const std::size_t room = columns - 1;
  std::size_t head = 0;
  std::size_t headColumns = 0;
  while (head < glyphs.size() && headColumns + glyphs[head].columns <= room / 2) headColumns += glyphs[head++].columns;
  std::size_t tail = glyphs.size();
  std::size_t tailColumns = 0;
  while (tail > head && tailColumns + glyphs[tail - 1].columns <= room - headColumns)
    tailColumns += glyphs[--tail].columns;
  // A combining mark whose character was cut away goes with it.
  while (tail < glyphs.size() && glyphs[tail].columns == 0) ++tail;

  std::string line(text.substr(0, head < glyphs.size() ? glyphs[head].begin : text.size()));
  line += kEllipsis;
  if (tail < glyphs.size()) line += text.substr(glyphs[tail].begin);
  return line;
}

std::string FitProgressLine(std::string_view prefix, std::string_view path, std::size_t columns) {
  const std::size_t prefixColumns = DisplayWidth(prefix);
  if (prefixColumns < columns) return std::string(prefix) + FitToColumns(path, columns - prefixColumns);
  return FitToColumns(std::string(prefix) + std::string(path), columns);
}

void PrintSummary(const BatchSummary& summary, bool dryRun, Verbosity verbosity, std::ostream& out, std::ostream& err) {
  const bool quiet = verbosity == Verbosity::kQuiet;
  if (!quiet) {
    if (dryRun) PrintDryRun(summary, out);
    // TRANSLATORS: the counts of the summary, their numbers aligned in one column.
    out << platform::formatText(dryRun ? platform::tr("would be converted %zu") : platform::tr("converted %zu"),
                                summary.converted)
        << "\n";
    out << platform::formatText(dryRun ? platform::tr("would be skipped   %zu") : platform::tr("skipped   %zu"),
                                summary.skipped)
        << "\n";
    out << platform::formatText(dryRun ? platform::tr("would fail         %zu") : platform::tr("failed    %zu"),
                                summary.failed)
        << "\n";
  }
  for (const FileOutcome& file : summary.files) {
    const bool failed = file.result == FileResult::kFailed;
    if (quiet && !failed) continue;
    if (!quiet && file.verified && file.verified->passed)
      out << platform::formatText(platform::tr("verified %s"), ShownPath(file.target).c_str()) << "\n";
    // What made a file fail goes where errors go; why one was skipped is the summary's.
    std::ostream& reasons = failed ? err : out;
    for (const std::string& reason : file.reasons)
      reasons << reasonLine(file.result, ShownPath(file.source), ShownText(reason)) << "\n";
    if (quiet) continue;
    // TRANSLATORS: the L1 file, then what the conversion noted (a file not found, an L2 file kept).
    for (const std::string& note : file.notes)
      out << platform::formatText(platform::tr("note %s: %s"), ShownPath(file.source).c_str(), ShownText(note).c_str())
          << "\n";
  }
}

BatchProgress ProgressLines::callbacks() {
  BatchProgress progress;
  if (style_.verbosity == Verbosity::kQuiet) return progress;
  progress.starting = [this](std::size_t, std::size_t total, const std::string& source) {
    ++started_;
    if (!style_.rewrite) return;
    const std::string prefix =
        "[" + std::to_string(started_) + "/" + std::to_string(total) + "] " + FormatSeconds(elapsed()) + " ";
    // The last column stays empty: a terminal that wraps as soon as it is
    // written would leave each update behind on a line of its own.
    line_ = FitProgressLine(prefix, ShownPath(source), style_.columns > 1 ? style_.columns - 1 : 1);
    err_ << "\r\x1b[K" << line_ << std::flush;
  };
  progress.finished = [this](std::size_t done, std::size_t total, const FileOutcome& outcome) {
    const bool verbose = style_.verbosity == Verbosity::kVerbose;
    if (style_.rewrite && !verbose) {
      if (done == total) err_ << "\r\x1b[K" << std::flush;
      return;
    }
    if (style_.rewrite) err_ << "\r\x1b[K";
    // Files finish in their order: done is the number of this one.
    err_ << "[" << done << "/" << total << "] "
         << finishedLine(outcome.result, style_.dryRun, ShownPath(outcome.source)) << "\n";
    if (verbose && !style_.dryRun) {
      for (const std::string& target : outcome.targets)
        err_ << platform::formatText(platform::tr("wrote %s"), ShownPath(target).c_str()) << "\n";
    }
    // The file started after this one is still being converted.
    if (style_.rewrite && done < total && started_ > done) err_ << line_;
    err_ << std::flush;
  };
  return progress;
}
