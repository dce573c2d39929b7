// The command line's report of a batch: the outcome of every file as JSON,
// and where it may go.
#pragma once

#include <chrono>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/batchconversion.h"

struct Installations;

// The version of the report's format; it grows when keys change meaning or
// go away (new keys may come without it).
inline constexpr int kReportFormat = 2;

// Where a run's report goes, settled before anything is converted.
struct ReportTarget {
  enum class Kind {
    kStandardOutput,  // "-": the summary goes to standard error instead
    kInPlace,         // a device or FIFO, opened and written
    kReplaced,        // a regular file, new or replaced whole
  };
  Kind kind = Kind::kReplaced;
  std::string path;  // host form: the file opened, or the one renamed over (links resolved)
};

// Whether the report named argument (host form, as given) can be written, and
// where: the reason (UTF-8) when it cannot. A report never replaces a file of
// the kinds the program reads or writes (designs, shapes, motions, thumbnails,
// L2 mechas and motions, rezir2.ini, VIREV1.INI; by name, ignoring case), nor
// one of keptFiles (host paths: the installations' settings, the program, the
// sources), compared by device and inode; its folder must exist and be
// writable.
std::optional<std::string> FindReportTarget(const std::string& argument, const std::vector<std::string>& keptFiles,
                                            ReportTarget& target);
// The keptFiles of a run on installations converting sources (program paths).
std::vector<std::string> FilesNoReportReplaces(const Installations& installations,
                                               const std::vector<std::string>& sources);

// What the report says of the run besides its files.
struct ReportRun {
  std::string version;  // the program's
  const Installations* installations = nullptr;  // the L1 and L2 folders
  std::chrono::system_clock::time_point started;
  std::chrono::system_clock::time_point ended;
  bool dryRun = false;
  nlohmann::json options;  // the options of the command line, by name
};

// A time as ISO 8601 in UTC, to the second ("2027-01-02T22:27:01Z").
std::string IsoUtcTime(std::chrono::system_clock::time_point time);

nlohmann::json ReportOf(const BatchSummary& summary, const ReportRun& run);

// Writes the report to target (standard output on out); false, with a
// message on err, when it cannot be written.
bool WriteReport(const ReportTarget& target, const nlohmann::json& report, std::ostream& out, std::ostream& err);
