// The command line's arguments, installations, progress, summary and report.
#include "app/commandline.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/about.h"
#include "app/batchconversion.h"
#include "app/batchreport.h"
#include "app/batchterminal.h"
#include "app/mechaconversion.h"
#include "app/outputstatus.h"
#include "app/startup.h"
#include "app/verify.h"
#include "config/l1installation.h"
#include "config/l2installation.h"
#include "config/paths.h"
#include "config/profilesection.h"
#include "config/settings.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/stopsignals.h"
#include "platform/terminal.h"

namespace {

constexpr const char* kSettingsFileName = kL2SettingsFileName;
constexpr const char* kL1Marker = "PIK.EXE";

std::string hostPath(const std::string& programPath) { return platform::toHostPath(programPath); }

std::string folderOf(const std::string& path) {
  const std::size_t slash = platform::lastBackslash(path);
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string withBackslash(std::string folder) {
  if (!EndsWithBackslash(folder)) folder += '\\';
  return folder;
}

// The options both subcommands share.
struct InstallationOptions {
  std::optional<std::string> l1Dir;
  std::optional<std::string> l2Dir;

  void addTo(CLI::App& command) {
    command.add_option("--l1", l1Dir, "The KIRO-L1 installation (default: L1Dir of rezir2.ini)")->type_name("DIR");
    command.add_option("--l2", l2Dir,
                       "The KIRO-L2 installation, the folder of rezir2.ini (default: the program's folder; for the "
                       "installed program, the folder it remembers)")
        ->type_name("DIR");
  }
};

struct ConvertOptions {
  InstallationOptions installations;
  std::vector<std::string> files;
  bool all = false;
  bool dryRun = false;
  bool verify = false;
  std::string overwrite = "never";
  std::optional<std::string> report;
  // Files written at once; the default is one per processor.
  std::size_t jobs = std::max(1u, std::thread::hardware_concurrency());
};

struct VerifyOptions {
  InstallationOptions installations;
  std::vector<std::string> files;
  std::optional<std::string> source;
};

std::string versionNumber();

// The options of a conversion as the report names them.
nlohmann::json reportedOptions(const ConvertOptions& options) {
  return {{"files", options.files}, {"all", options.all},       {"dry_run", options.dryRun},
          {"verify", options.verify}, {"overwrite", options.overwrite}, {"jobs", options.jobs},
          {"report", options.report.value_or("")}};
}

int runConvert(const ConvertOptions& options, std::ostream& out, std::ostream& err) {
  // A signal or a closed pipe stops the batch between files, and the report
  // says what was done.
  const platform::StopSignals stopSignals;
  const auto started = std::chrono::system_clock::now();
  if (options.files.empty() && !options.all) {
    err << "ladder: convert needs FILE... or --all\nRun with --help for more information.\n";
    return kExitUsage;
  }
  Installations installations;
  if (std::optional<std::string> problem =
          SetUpInstallations(options.installations.l2Dir, options.installations.l1Dir, true, installations)) {
    err << "ladder: " << *problem << "\n";
    return kExitUsage;
  }
  std::vector<std::string> sources;
  for (const std::string& argument : options.files) {
    const std::string source = ProgramPathOfArgument(argument);
    if (!IsDesignFile(source) && !IsMotionFile(source)) {
      err << "ladder: " << argument << " is neither a design (*.FSC) nor a motion (*.FRM)\n";
      return kExitUsage;
    }
    if (!platform::fileExists(source) || platform::isDirectory(source)) {
      err << "ladder: " << argument << ": no such file\n";
      return kExitUsage;
    }
    sources.push_back(source);
  }
  if (options.all) {
    const std::vector<std::string> all = AllL1Files(installations.l1);
    sources.insert(sources.end(), all.begin(), all.end());
  }

  ReportTarget report;
  if (options.report) {
    if (std::optional<std::string> problem =
            FindReportTarget(*options.report, FilesNoReportReplaces(installations, sources), report)) {
      err << "ladder: " << *problem << "\nRun with --help for more information.\n";
      return kExitUsage;
    }
  }

  BatchOptions batch;
  batch.overwrite = options.overwrite == "always" ? OverwritePolicy::kAlways : OverwritePolicy::kNever;
  batch.dryRun = options.dryRun;
  batch.verify = options.verify;
  batch.jobs = options.jobs;
  batch.stopRequested = [] { return platform::stopSignal() != 0; };
  ProgressLines progress(err, platform::isTerminal(stderr), options.dryRun ? "planned" : nullptr);
  BatchSummary summary = RunBatchConversion(installations.settings, installations.l1, sources, batch,
                                            StoppingOnClosedOutput(progress.callbacks(), err));
  const bool reportOnStandardOutput = options.report && report.kind == ReportTarget::Kind::kStandardOutput;
  std::ostream& summaryOutput = reportOnStandardOutput ? err : out;
  PrintSummary(summary, options.dryRun, summaryOutput);
  // A signal while the last files were finished, or a pipe closed before the
  // summary, ends the run all the same: the report says so.
  FlushNotingClosedPipe(summaryOutput);
  if (platform::stopSignal() != 0) summary.interrupted = true;
  if (options.report) {
    const ReportRun run = {.version = versionNumber(),
                           .installations = &installations,
                           .started = started,
                           .ended = std::chrono::system_clock::now(),
                           .dryRun = options.dryRun,
                           .options = reportedOptions(options)};
    if (!WriteReport(report, ReportOf(summary, run), out, err)) return 1;
  }
  if (const int signalNumber = platform::stopSignal()) return platform::signalExitStatus(signalNumber);
  return summary.failed == 0 ? 0 : 1;
}

int runVerify(const VerifyOptions& options, std::ostream& out, std::ostream& err) {
  if (options.source && options.files.size() != 1) {
    err << "ladder: --source goes with exactly one FILE.L2M\nRun with --help for more information.\n";
    return kExitUsage;
  }
  Installations installations;
  if (std::optional<std::string> problem = SetUpInstallations(options.installations.l2Dir, options.installations.l1Dir,
                                                              options.source.has_value(), installations)) {
    err << "ladder: " << *problem << "\n";
    return kExitUsage;
  }
  std::optional<std::string> source;
  if (options.source) source = ProgramPathOfArgument(*options.source);
  int failed = 0;
  for (const std::string& argument : options.files) {
    const std::string file = ProgramPathOfArgument(argument);
    const VerifyOutcome outcome = VerifyMotionFile(installations.settings, installations.l1, file, source);
    if (outcome.passed) {
      out << "passed " << hostPath(file) << "\n";
    } else {
      ++failed;
      out << "failed " << hostPath(file) << ": " << TerminalText(outcome.reason) << "\n";
    }
  }
  return failed == 0 ? 0 : 1;
}

std::string versionNumber() {
  const ProjectRCVersion version(nullptr);
  return version.QueryProductVersion().value_or("(unknown version)");
}

std::string versionText() { return "ladder " + versionNumber(); }

}  // namespace

std::string ProgramPathOfArgument(const std::string& argument) {
  return platform::fullPathName(platform::fromHostPath(argument));
}

std::string TerminalText(const std::string& programText) {
  std::string text = platform::toUtf8(programText);
  // An absolute program path begins with a backslash at the start, after a
  // blank or after a quote, and runs to the closing quote or to a blank
  // before the Japanese text or the colon that follows it in the messages.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || !(i == 0 || text[i - 1] == ' ' || text[i - 1] == '\'')) continue;
    std::size_t end = i;
    while (end < text.size() && text[end] != '\'' && text[end] != '"' &&
           !(text[end] == ' ' && end + 1 < text.size() &&
             (static_cast<unsigned char>(text[end + 1]) >= 0x80 || text[end + 1] == ':'))) {
      if (text[end] == '\\') text[end] = '/';
      ++end;
    }
    i = end;
  }
  return text;
}

std::optional<std::string> SetUpInstallations(const std::optional<std::string>& l2Dir,
                                              const std::optional<std::string>& l1Dir, bool needL1,
                                              Installations& found) {
  // The installed program's remembered folder, else the one beside the
  // program; another installation is read as if the program stood in it.
  std::optional<std::string> named;
  if (l2Dir) named = ProgramPathOfArgument(*l2Dir);
  const L2Dir l2 = FindL2Dir(named);
  if (l2.source == L2DirSource::kUnknown) {
    if (!l2.remembered.empty())
      return "no KIRO-L2 installation: the remembered folder " + hostPath(l2.remembered) + " holds no " +
             kSettingsFileName + " (give --l2 DIR)";
    return "no KIRO-L2 installation is remembered in " + hostPath(RememberedL2File()) + " (give --l2 DIR)";
  }
  if (l2.source != L2DirSource::kProgramFolder) UseL2Dir(l2.folder);
  const std::string settingsFile = folderOf(platform::programPath()) + kSettingsFileName;
  if (!platform::fileExists(settingsFile) || platform::isDirectory(settingsFile))
    return "no KIRO-L2 installation: " + hostPath(settingsFile) + " does not exist (give --l2 DIR)";
  found.settings = LoadToolsetSettings();
  if (!needL1) return std::nullopt;

  ToolsetSettings& settings = found.settings;
  std::string folder;
  if (l1Dir) {
    folder = withBackslash(ProgramPathOfArgument(*l1Dir));
  } else if (!settings.L1Dir.empty()) {
    folder = withBackslash(IsAbsolutePath(settings.L1Dir) ? settings.L1Dir : platform::fullPathName(settings.L1Dir));
  } else {
    // As the dialog's first start: a VIREV1 folder beside the L2 installation.
    std::string l2 = folderOf(platform::programPath());
    l2.pop_back();
    folder = folderOf(l2) + "VIREV1\\";
    if (!platform::fileExists(folder + kL1Marker))
      return "no KIRO-L1 installation: L1Dir is not set in " + hostPath(settingsFile) + " (give --l1 DIR)";
  }
  if (!platform::isDirectory(folder)) return "no KIRO-L1 installation: " + hostPath(folder) + " is no folder";
  if (folder.size() > platform::kMaxPath) return "no KIRO-L1 installation: the path of " + hostPath(folder) + " is too long";

  // Held for this run only: rezir2.ini is never written by the command line.
  settings.L1Dir = folder;
  found.l1 = ReadL1Installation(folder);
  return std::nullopt;
}

namespace {

int runArguments(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  CLI::App app("Converts KIRO-L1 designs and motions into KIRO-L2. Without arguments the dialog opens.", "ladder");
  app.set_help_flag("-h,--help", "Print this help and exit");
  bool version = false;
  app.add_flag("--version", version, "Print the version and exit");
  app.require_subcommand(0, 1);
  std::optional<std::string> dialogL2Dir;
  app.add_option("--l2", dialogL2Dir,
                 "Open the dialog on this KIRO-L2 installation, the folder of rezir2.ini (the installed program "
                 "remembers it)")
      ->type_name("DIR");

  ConvertOptions convert;
  CLI::App* convertCommand = app.add_subcommand(
      "convert", "Convert L1 designs (*.FSC) and motions (*.FRM) as the dialog's buttons do, asking nothing");
  convertCommand->add_option("FILE", convert.files, "L1 designs and motions to convert")->type_name("");
  convertCommand->add_flag("--all", convert.all, "Convert every design of the L1 mecha folder, then every motion of the L1 motion folder");
  convertCommand->add_flag("--dry-run", convert.dryRun, "List what would be written where, and write nothing");
  convertCommand->add_option("--overwrite", convert.overwrite, "Existing L2 files: keep them (never) or replace them (always)")
      ->check(CLI::IsMember({"never", "always"}))
      ->type_name("never|always")
      ->default_str("never");
  convertCommand->add_flag("--verify", convert.verify, "Verify every motion written against its source");
  convertCommand->add_option("-j,--jobs", convert.jobs, "Convert N files at once (default: one per processor)")
      ->type_name("N")
      ->check(CLI::Range(std::size_t{1}, std::size_t{4096}));
  convertCommand->add_option("--report", convert.report, "Also write the outcome of every file as JSON")->type_name("FILE");
  convert.installations.addTo(*convertCommand);

  VerifyOptions verify;
  CLI::App* verifyCommand = app.add_subcommand("verify", "Check that L2 motion files are complete and refer to L2 mechas that exist");
  verifyCommand->add_option("FILE.L2M", verify.files, "L2 motion files to check")->required()->type_name("");
  verifyCommand->add_option("--source", verify.source, "Also check that the header describes the motion of this L1 file")
      ->type_name("FILE.FRM");
  verify.installations.addTo(*verifyCommand);

  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend() - (arguments.empty() ? 0 : 1));
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // The help of the subcommand given, if any.
    out << app.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    err << "ladder: " << error.what() << "\nRun with --help for more information.\n";
    return kExitUsage;
  }
  if (version) {
    out << versionText() << "\n";
    return 0;
  }
  // --l2 before the subcommand serves it as well.
  if (!convert.installations.l2Dir) convert.installations.l2Dir = dialogL2Dir;
  if (!verify.installations.l2Dir) verify.installations.l2Dir = dialogL2Dir;
  if (convertCommand->parsed()) return runConvert(convert, out, err);
  if (verifyCommand->parsed()) return runVerify(verify, out, err);
  if (!dialogL2Dir) {
    out << app.help();
    return 0;
  }
  const std::string folder = withBackslash(ProgramPathOfArgument(*dialogL2Dir));
  if (!HoldsL2Settings(folder)) {
    err << "ladder: no KIRO-L2 installation: " << hostPath(folder + kSettingsFileName) << " does not exist\n";
    return kExitUsage;
  }
  return RunLadder(folder);
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  return StatusAfterFlushing(runArguments(arguments, out, err), out, err);
}
