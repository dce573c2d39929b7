// The command line's report of a batch.
#include "app/batchreport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <string_view>

#include "app/batchterminal.h"
#include "app/commandline.h"
#include "config/l2installation.h"
#include "config/paths.h"
#include "platform/format.h"
#include "platform/hostpath.h"
#include "platform/sjis.h"
#include "platform/translation.h"
#include "platform/wholefile.h"

namespace {

// The files the program reads or writes, by the end of their names: every
// file a run writes (L2 mechas, motions, thumbnails) is one of them.
constexpr std::string_view kProgramFileEnds[] = {".FSC", ".FRM", ".SUF", ".BMP", ".L2P", ".L2M"};
// Compared as whole names, unlike the ends above: "virev1.ini" is refused, "old-virev1.ini" is
// not.
constexpr std::string_view kSettingsFileNames[] = {"rezir2.ini", "VIREV1.INI"};

bool isProgramFileName(std::string_view name) {
  for (std::string_view end : kProgramFileEnds) {
    if (platform::endsWithIgnoreCase(name, end)) return true;
  }
  for (std::string_view settings : kSettingsFileNames) {
    if (platform::equalsIgnoreCase(name, settings)) return true;
  }
  return false;
}

std::string systemText(int errorNumber) { return platform::systemErrorText(errorNumber); }

// rfind from position 0 tries just the start of path. The folder needs its closing slash, or
// "/dev" would also match "/devices/x".
bool isUnder(const std::string& path, std::string_view folder) { return path.rfind(folder, 0) == 0; }

}  // namespace

// Nothing is opened or created here: the answer comes from names, stat and access. target is set
// on the three paths that return nothing and stays untouched when a reason is returned.
std::optional<std::string> FindReportTarget(const std::string& argument, const std::vector<std::string>& keptFiles,
                                            ReportTarget& target) {
  namespace fs = std::filesystem;
  if (argument == "-") {
    target = {ReportTarget::Kind::kStandardOutput, {}};
    return std::nullopt;
  }
  if (argument.empty()) return std::string(platform::tr("the report's name is empty"));
  std::error_code error;
  const fs::path given = fs::absolute(argument, error);
  // TRANSLATORS: the report's name, then the system's reason.
  if (error)
    return platform::formatText(platform::tr("the report %s: %s"), argument.c_str(), systemText(error.value()).c_str());
  const std::string refusal = platform::formatText(
      platform::tr("the report %s would replace a file of the installations (a report is never a design, motion, "
                   "thumbnail, L2 file, rezir2.ini or VIREV1.INI)"),
      argument.c_str());
  // Tested on the name as given and again once links are resolved, which catches both a link
  // called "a.frm" and a link "report.json" that leads to a motion.
  if (isProgramFileName(given.filename().string())) return refusal;

  struct stat status {};
  // stat follows links, so status describes the file a link leads to. A link to nothing counts as
  // not existing and is settled by the folder tests below.
  const bool exists = ::stat(given.c_str(), &status) == 0;
  if (exists && S_ISDIR(status.st_mode))
    return platform::formatText(platform::tr("the report %s is a folder"), argument.c_str());
  // A device or a FIFO, and anything of /dev or /proc (/dev/stdout may stand
  // for a regular file), is written as it is: never replaced.
  if (exists && (!S_ISREG(status.st_mode) || isUnder(given.string(), "/dev/") || isUnder(given.string(), "/proc/"))) {
    if (S_ISSOCK(status.st_mode))
      return platform::formatText(platform::tr("the report %s is a socket"), argument.c_str());
    // TRANSLATORS: the report's name, then the system's reason.
    if (::access(given.c_str(), W_OK) != 0) {
      // errno is copied first, because the translation and formatting calls may change it before
      // the message is put together.
      const std::string reason = systemText(errno);
      return platform::formatText(platform::tr("the report %s cannot be written: %s"), argument.c_str(),
                                  reason.c_str());
    }
    // The path as given, not the resolved one: "/dev/stdout" has to be opened under its own name.
    target = {ReportTarget::Kind::kInPlace, given.string()};
    return std::nullopt;
  }

  // A link is followed: its target is the file replaced.
  fs::path resolved = fs::weakly_canonical(given, error);
  // weakly_canonical accepts a path whose last parts do not exist, as a new report needs. When it
  // fails, "." and ".." are removed by spelling alone.
  if (error) resolved = given.lexically_normal();
  if (isProgramFileName(resolved.filename().string())) return refusal;
  // A report that does not exist yet has no device and inode to compare. A kept file that cannot
  // be looked at is passed over.
  if (exists) {
    for (const std::string& kept : keptFiles) {
      struct stat keptStatus {};
      if (::stat(kept.c_str(), &keptStatus) == 0 && keptStatus.st_dev == status.st_dev &&
          keptStatus.st_ino == status.st_ino)
        // TRANSLATORS: the report's name, then the file of the run it is.
        return platform::formatText(platform::tr("the report %s is %s, which a report never replaces"),
                                    argument.c_str(), kept.c_str());
    }
  }
  const fs::path folder = resolved.parent_path();
  struct stat folderStatus {};
  if (::stat(folder.c_str(), &folderStatus) != 0) {
    const int error = errno;
    // TRANSLATORS: the report's name, then its folder.
    if (error == ENOENT)
      return platform::formatText(platform::tr("the report %s cannot be written: the folder %s does not exist"),
                                  argument.c_str(), folder.c_str());
    // TRANSLATORS: the report's name, its folder, then the system's reason.
    return platform::formatText(platform::tr("the report %s cannot be written: the folder %s: %s"), argument.c_str(),
                                folder.c_str(), systemText(error).c_str());
  }
  // TRANSLATORS: the report's name, then what stands where its folder would be.
  if (!S_ISDIR(folderStatus.st_mode))
    return platform::formatText(platform::tr("the report %s cannot be written: %s is no folder"), argument.c_str(),
                                folder.c_str());
  // The report is renamed into place, which takes the right to write and search the folder, so
  // that is tested and not the rights of the old report.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    const std::string reason = systemText(errno);
    return platform::formatText(platform::tr("the report %s cannot be written: the folder %s: %s"), argument.c_str(),
                                folder.c_str(), reason.c_str());
  }
  // The resolved path, so that a link stays a link and the file it leads to is replaced.
  target = {ReportTarget::Kind::kReplaced, resolved.string()};
  return std::nullopt;
}

namespace {

}  // namespace

std::vector<std::string> FilesNoReportReplaces(const Installations& installations,
                                               const std::vector<std::string>& sources) {
  // The settings files are listed although their names are refused already, because a hard link
  // under another name would pass that test. L1Dir is joined without a separator, so it must end
  // in a backslash.
  std::vector<std::string> files = {platform::toHostPath(FolderOf(platform::programPath()) + kL2SettingsFileName),
                                    platform::toHostPath(installations.settings.L1Dir + "VIREV1.INI"),
                                    platform::toHostPath(platform::programPath())};
  for (const std::string& source : sources) files.push_back(platform::toHostPath(source));
  return files;
}

std::string IsoUtcTime(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc {};
  ::gmtime_r(&seconds, &utc);
  char text[32];
  // The Z is plain text in the format, true because utc was filled by gmtime_r; a local time here
  // would be labelled UTC all the same.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

nlohmann::json ReportOf(const BatchSummary& summary, const ReportRun& run) {
  // Starts from array() because a default json value is null: a file without targets reports [],
  // and the key keeps its type.
  const auto hostPaths = [](const std::vector<std::string>& paths) {
    nlohmann::json list = nlohmann::json::array();
    for (const std::string& path : paths) list.push_back(platform::shownHostPath(path));
    return list;
  };
  nlohmann::json files = nlohmann::json::array();
  for (const FileOutcome& file : summary.files) {
    // A newline goes before each line but the first, so "a" and "b" give "a\nb". Without reasons
    // the string stays empty and the key is still written.
    std::string reason;
    for (const std::string& line : file.reasons) reason += (reason.empty() ? "" : "\n") + TerminalText(line);
    nlohmann::json notes = nlohmann::json::array();
    for (const std::string& note : file.notes) notes.push_back(TerminalText(note));
    // The json library takes a list of pairs that begin with a string as an object. An element of
    // another shape would turn the whole entry into an array.
    nlohmann::json entry = {{"source", platform::shownHostPath(file.source)},
                            {"kind", file.design ? "design" : "motion"},
                            {"targets", hostPaths(file.targets)},
                            {"kept", hostPaths(file.kept)},
                            {"outcome", ResultName(file.result)},
                            {"code", file.code},
                            {"reason", reason},
                            {"notes", notes},
                            {"bytes_written", file.bytesWritten},
                            {"seconds", file.seconds}};
    if (file.verified) {
      entry["verify"] = {{"passed", file.verified->passed}, {"reason", TerminalText(file.verified->reason)}};
    }
    files.push_back(entry);
  }
  // The counts are taken from summary as they stand, not counted from files. After an interruption
  // files holds fewer entries than there were sources, which the key interrupted explains.
  return {{"format", kReportFormat},
          {"version", run.version},
          {"l1", run.installations ? platform::shownHostPath(run.installations->settings.L1Dir) : ""},
          {"l2", platform::shownHostPath(FolderOf(platform::programPath()))},
          {"started", IsoUtcTime(run.started)},
          {"ended", IsoUtcTime(run.ended)},
          {"options", run.options},
          {"interrupted", summary.interrupted},
          {"dry_run", run.dryRun},
          {"converted", summary.converted},
          {"skipped", summary.skipped},
          {"failed", summary.failed},
          {"files", files}};
}

bool WriteReport(const ReportTarget& target, const nlohmann::json& report, std::ostream& out, std::ostream& err) {
  // Bytes of a name that are no Shift-JIS reach the report as U+FFFD.
  const std::string text = report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (target.kind == ReportTarget::Kind::kStandardOutput) {
    // Flushed before the stream is tested, since text still in the buffer could fail to be written
    // after true was returned.
    out << text << std::flush;
    if (out) return true;
    err << "ladder: " << platform::tr("the report cannot be written to standard output") << "\n";
    return false;
  }
  // What went to standard output comes first where the report is written
  // into it (/dev/stdout).
  if (target.kind == ReportTarget::Kind::kInPlace) out.flush();
  // The result is an error number, 0 for success. A device or FIFO must be written in place, since
  // replacing it would put a regular file where it was.
  const int error = platform::writeWholeHostFile(
      target.path, text,
      target.kind == ReportTarget::Kind::kInPlace ? platform::WholeFileWrite::kInPlace : platform::WholeFileWrite::kReplace);
  if (error == 0) return true;
  err << "ladder: "
      << platform::formatText(platform::tr("the report %s cannot be written: %s"), target.path.c_str(),
                              systemText(error).c_str())
      << "\n";
  return false;
}
