// The command line's arguments, installations, progress, summary and report.
#include "app/commandline.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/about.h"
#include "app/batchconversion.h"
#include "app/batchinputs.h"
#include "app/batchreport.h"
#include "app/batchterminal.h"
#include "app/commandlinehelp.h"
#include "app/info.h"
#include "app/l2lock.h"
#include "app/installations.h"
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

std::string hostPath(const std::string& programPath) { return platform::shownHostPath(programPath); }

// How much a subcommand says.
struct OutputOptions {
  bool quiet = false;
  bool verbose = false;

  // writes: the subcommand writes files, which --verbose names.
  void addTo(CLI::App& command, bool writes) {
    CLI::Option* quietOption = command.add_flag("-q,--quiet", quiet, "Print only the files that fail");
    if (writes) {
      command.add_flag("-v,--verbose", verbose, "Also print each file as it is done, and each file it wrote")
          ->excludes(quietOption);
    }
  }
  Verbosity verbosity() const { return quiet ? Verbosity::kQuiet : verbose ? Verbosity::kVerbose : Verbosity::kNormal; }
};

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
  OutputOptions output;
  std::vector<std::string> files;
  // Lists of further FILEs ("-" for standard input), NUL-separated or one a line.
  std::vector<std::string> filesFrom;
  bool nulSeparated = false;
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
  OutputOptions output;
  std::vector<std::string> files;
  std::optional<std::string> source;
};

std::string versionNumber();

// The options of a conversion as the report names them.
nlohmann::json reportedOptions(const ConvertOptions& options) {
  return {{"files", options.files},
          {"files_from", options.filesFrom},
          {"null", options.nulSeparated},
          {"all", options.all},
          {"dry_run", options.dryRun},
          {"verify", options.verify},
          {"overwrite", options.overwrite},
          {"jobs", options.jobs},
          {"quiet", options.output.quiet},
          {"verbose", options.output.verbose},
          {"report", options.report.value_or("")}};
}

int runConvert(const ConvertOptions& options, std::ostream& out, std::ostream& err) {
  // A signal or a closed pipe stops the batch between files, and the report
  // says what was done.
  const platform::StopSignals stopSignals;
  const auto started = std::chrono::system_clock::now();
  if (options.files.empty() && options.filesFrom.empty() && !options.all) {
    err << "ladder: convert needs FILE... or --all\nRun with --help for more information.\n";
    return kExitUsage;
  }
  Installations installations;
  if (std::optional<std::string> problem =
          SetUpInstallations(options.installations.l2Dir, options.installations.l1Dir, true, installations)) {
    err << "ladder: " << *problem << "\n";
    return kExitUsage;
  }
  std::vector<std::string> names = options.files;
  for (const std::string& list : options.filesFrom) {
    if (std::optional<std::string> problem = ReadFileList(list, options.nulSeparated, std::cin, names)) {
      err << "ladder: " << *problem << "\n";
      return kExitUsage;
    }
  }
  BatchSources inputs;
  for (const std::string& argument : names) {
    if (!IsDesignFile(argument) && !IsMotionFile(argument)) {
      err << "ladder: " << EscapeControls(platform::printableHostPath(argument)) << " is neither a design (*.FSC) nor a motion (*.FRM)\n";
      return kExitUsage;
    }
    // One that is missing or unreadable fails alone in the batch.
    inputs.add(SourceOfArgument(argument, installations.settings, installations.l1));
  }
  if (options.all) {
    const L1Walk walk = WalkL1Files(installations.l1);
    if (walk.error) {
      err << "ladder: " << ShownText(*walk.error) << "\n";
      return kExitUsage;
    }
    for (const std::string& note : walk.notes) err << "ladder: " << ShownText(note) << "\n";
    for (const std::string& file : walk.files) inputs.add(file);
  }
  const std::vector<std::string>& sources = inputs.sources();
  ReportTarget report;
  if (options.report) {
    if (std::optional<std::string> problem =
            FindReportTarget(*options.report, FilesNoReportReplaces(installations, sources), report)) {
      err << "ladder: " << ShownText(*problem) << "\nRun with --help for more information.\n";
      return kExitUsage;
    }
  }
  // Taken once the arguments are known to be usable and held until the batch
  // is done; a dry run writes nothing and takes none.
  platform::FolderLock l2Lock;
  if (!options.dryRun) {
    if (std::optional<std::string> other = LockL2Installation(l2Lock)) {
      err << "ladder: another conversion is running on the KIRO-L2 installation " << hostPath(L2InstallationFolder())
          << (other->empty() ? "" : " (" + *other + ")") << "; try again once it has finished\n";
      return kExitUsage;
    }
  }

  BatchOptions batch;
  batch.overwrite = options.overwrite == "always" ? OverwritePolicy::kAlways : OverwritePolicy::kNever;
  batch.dryRun = options.dryRun;
  batch.verify = options.verify;
  batch.jobs = options.jobs;
  ProgressStyle style;
  style.rewrite = platform::rewritesLines(stderr);
  style.columns = platform::terminalColumns(stderr);
  style.verbosity = options.output.verbosity();
  style.verb = options.dryRun ? "checked" : nullptr;
  ProgressLines progress(err, style);
  batch.stopRequested = [] { return platform::stopSignal() != 0; };
  BatchSummary summary = RunBatchConversion(installations.settings, installations.l1, sources, batch,
                                            StoppingOnClosedOutput(progress.callbacks(), err));
  const bool reportOnStandardOutput = options.report && report.kind == ReportTarget::Kind::kStandardOutput;
  std::ostream& summaryOutput = reportOnStandardOutput ? err : out;
  // The summary reaches its stream in one write, so that a failure there is
  // told with its own error.
  std::ostringstream summaryText;
  PrintSummary(summary, options.dryRun, options.output.verbosity(), summaryText, err);
  errno = 0;
  summaryOutput << summaryText.view();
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
      if (!options.output.quiet) out << "passed " << EscapeControls(hostPath(file)) << "\n";
    } else {
      ++failed;
      out << "failed " << EscapeControls(hostPath(file)) << ": " << EscapeControls(TerminalText(outcome.reason))
          << "\n";
    }
  }
  return failed == 0 ? 0 : 1;
}

std::string versionNumber() {
  const ProjectRCVersion version(nullptr);
  return version.QueryProductVersion().value_or("(unknown version)");
}

std::string versionText() {
  const ProjectRCVersion version(nullptr);
  std::string text = "ladder " + versionNumber() + "\n";
  if (const std::optional<std::string> copyright = version.QueryCopyright()) text += *copyright + "\n";
  // The licence as GNU programs state theirs; LICENSE beside the sources (and
  // the package's copyright file) holds its text.
  return text +
         "License MIT: <https://opensource.org/licenses/MIT>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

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

namespace {

int runArguments(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  CLI::App app("Converts KIRO-L1 designs and motions into KIRO-L2. Without arguments the dialog opens.", "ladder");
  // Set before the subcommands are added: they take it from the program.
  app.formatter(std::make_shared<HelpFormatter>());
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
  convertCommand->add_option("--files-from", convert.filesFrom, "Also convert the files named in LIST, one a line (- for standard input)")
      ->type_name("LIST")
      ->allow_extra_args(false);  // one list each time: the names after it are FILEs
  convertCommand->add_flag("--null", convert.nulSeparated, "The names of --files-from are separated by NUL bytes, as find -print0 writes them");
  convertCommand->add_flag("--dry-run", convert.dryRun, "List what would be written where, and write nothing");
  convertCommand->add_option("--overwrite", convert.overwrite,
                             "Existing L2 files: keep them (WHEN is never, the default) or replace them (always)")
      ->check(CLI::IsMember({"never", "always"}))
      ->type_name("WHEN");
  convertCommand->add_flag("--verify", convert.verify, "Verify every motion written against its source");
  convertCommand->add_option("-j,--jobs", convert.jobs, "Convert N files at once (default: one per processor)")
      ->type_name("N")
      ->check(CLI::Range(std::size_t{1}, std::size_t{4096}));
  convertCommand->add_option("--report", convert.report, "Also write the outcome of every file as JSON")->type_name("FILE");
  convert.installations.addTo(*convertCommand);
  convert.output.addTo(*convertCommand, true);
  convertCommand->footer(
      "  ladder convert --all --dry-run      show what would be written where\n"
      "  ladder convert --all --report=report.json\n"
      "                                      convert every file, and say how in JSON\n"
      "  ladder convert ../VIREV1/motion/SCENE.FRM\n"
      "                                      convert a motion and the mechas it uses\n"
      "  ladder convert --overwrite=always --verify --all\n"
      "                                      convert everything again, and check it\n");

  VerifyOptions verify;
  CLI::App* verifyCommand = app.add_subcommand("verify", "Check that L2 motion files are complete and refer to L2 mechas that exist");
  verifyCommand->add_option("FILE.L2M", verify.files, "L2 motion files to check")->required()->type_name("");
  verifyCommand->add_option("--source", verify.source, "Also check that the header describes the motion of this L1 file")
      ->type_name("FILE.FRM");
  verify.installations.addTo(*verifyCommand);
  verify.output.addTo(*verifyCommand, false);
  verifyCommand->footer(
      "  ladder verify motion/*.L2M          check every motion of the L2 folder\n"
      "  ladder verify --source=../VIREV1/motion/SCENE.FRM motion/SCENE.L2M\n"
      "                                      check a motion against its L1 source\n");
  app.footer(
      "  ladder                              open the dialog\n"
      "  ladder --l2=$HOME/KIRO-L2           open the dialog on that installation\n"
      "  ladder convert --all                convert the whole KIRO-L1 installation\n");

  InstallationOptions infoInstallations;
  InfoOptions info;
  CLI::App* infoCommand = app.add_subcommand("info", "Tell what L1 motions and designs and L2 motions hold, converting nothing");
  infoCommand->add_option("FILE", info.files, "L1 motions (*.FRM), designs (*.FSC) and L2 motions (*.L2M)")->type_name("");
  infoCommand->add_flag("--json", info.json, "Print one JSON document, for scripts");
  infoInstallations.addTo(*infoCommand);
  infoCommand->footer(
      "  ladder info ../VIREV1/motion/SCENE.FRM\n"
      "                                      what a motion shows, and what it misses\n"
      "  ladder info --json motion/*.L2M     the L2 motions' headers, for scripts\n");

  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend() - (arguments.empty() ? 0 : 1));
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // The help of the subcommand given, if any.
    out << app.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    err << "ladder: " << EscapeControls(error.what()) << "\nRun with --help for more information.\n";
    return kExitUsage;
  }
  if (version) {
    out << versionText();
    return 0;
  }
  // --l2 before the subcommand serves it as well.
  if (!convert.installations.l2Dir) convert.installations.l2Dir = dialogL2Dir;
  if (!verify.installations.l2Dir) verify.installations.l2Dir = dialogL2Dir;
  if (convertCommand->parsed()) return runConvert(convert, out, err);
  if (verifyCommand->parsed()) return runVerify(verify, out, err);
  if (infoCommand->parsed()) {
    info.l1Dir = infoInstallations.l1Dir;
    info.l2Dir = infoInstallations.l2Dir ? infoInstallations.l2Dir : dialogL2Dir;
    return RunInfo(info, out, err);
  }
  if (!dialogL2Dir) {
    out << app.help();
    return 0;
  }
  std::string folder;
  if (std::optional<std::string> problem = L2FolderOfArgument(*dialogL2Dir, folder)) {
    err << "ladder: " << *problem << "\n";
    return kExitUsage;
  }
  if (!HoldsL2Settings(folder)) {
    if (std::optional<std::string> unreadable = UnreadableL2Folder(folder, false)) {
      err << "ladder: " << *unreadable << "\n";
      return kExitUsage;
    }
    err << "ladder: no KIRO-L2 installation: " << hostPath(folder + kSettingsFileName) << " does not exist\n";
    return kExitUsage;
  }
  return RunLadder(folder);
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  return StatusAfterFlushing(runArguments(arguments, out, err), out, err);
}
