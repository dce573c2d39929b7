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
#include <regex>
#include <sstream>
#include <thread>

#include "app/about.h"
#include "app/batchconversion.h"
#include "app/batchinputs.h"
#include "app/batchreport.h"
#include "app/batchterminal.h"
#include "app/commandlinehelp.h"
#include "app/info.h"
#include "app/preview.h"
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
#include "platform/format.h"
#include "platform/sjis.h"
#include "platform/stopsignals.h"
#include "platform/terminal.h"
#include "platform/translation.h"

namespace {

constexpr const char* kSettingsFileName = kL2SettingsFileName;

std::string hostPath(const std::string& programPath) { return platform::shownHostPath(programPath); }

// A line of standard error: the program's name, then the text.
void tell(std::ostream& err, const std::string& text) { err << "ladder: " << text << "\n"; }

// A usage error: what is wrong, then where to read more.
void tellUsageError(std::ostream& err, const std::string& text) {
  tell(err, text);
  err << platform::tr("Run with --help for more information.") << "\n";
}

// How much a subcommand says.
struct OutputOptions {
  bool quiet = false;
  bool verbose = false;

  // writes: the subcommand writes files, which --verbose names.
  void addTo(CLI::App& command, bool writes) {
    CLI::Option* quietOption = command.add_flag("-q,--quiet", quiet, platform::tr("Print only the files that fail"));
    if (writes) {
      command
          .add_flag("-v,--verbose", verbose, platform::tr("Also print each file as it is done, and each file it wrote"))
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
    command.add_option("--l1", l1Dir, platform::tr("The KIRO-L1 installation (default: L1Dir of rezir2.ini)"))
        ->type_name("DIR");
    command
        .add_option("--l2", l2Dir,
                    platform::tr("The KIRO-L2 installation, the folder of rezir2.ini (default: the program's "
                                 "folder; for the installed program, the folder it remembers)"))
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
    tellUsageError(err, platform::tr("convert needs FILE... or --all"));
    return kExitUsage;
  }
  Installations installations;
  if (std::optional<std::string> problem =
          SetUpInstallations(options.installations.l2Dir, options.installations.l1Dir, true, installations)) {
    tell(err, *problem);
    return kExitUsage;
  }
  std::vector<std::string> names = options.files;
  for (const std::string& list : options.filesFrom) {
    if (std::optional<std::string> problem = ReadFileList(list, options.nulSeparated, std::cin, names)) {
      tell(err, *problem);
      return kExitUsage;
    }
  }
  BatchSources inputs;
  for (const std::string& argument : names) {
    if (!IsDesignFile(argument) && !IsMotionFile(argument)) {
      tell(err, platform::formatText(platform::tr("%s is neither a design (*.FSC) nor a motion (*.FRM)"),
                                     EscapeControls(platform::printableHostPath(argument)).c_str()));
      return kExitUsage;
    }
    // One that is missing or unreadable fails alone in the batch.
    inputs.add(SourceOfArgument(argument, installations.settings, installations.l1));
  }
  if (options.all) {
    const L1Walk walk = WalkL1Files(installations.l1);
    if (walk.error) {
      tell(err, ShownText(*walk.error));
      return kExitUsage;
    }
    for (const std::string& note : walk.notes) tell(err, ShownText(note));
    for (const std::string& file : walk.files) inputs.add(file);
  }
  const std::vector<std::string>& sources = inputs.sources();
  ReportTarget report;
  if (options.report) {
    if (std::optional<std::string> problem =
            FindReportTarget(*options.report, FilesNoReportReplaces(installations, sources), report)) {
      tellUsageError(err, EscapeControls(*problem));
      return kExitUsage;
    }
  }
  // Taken once the arguments are known to be usable and held until the batch
  // is done; a dry run writes nothing and takes none.
  platform::FolderLock l2Lock;
  if (!options.dryRun) {
    if (std::optional<std::string> other = LockL2Installation(l2Lock)) {
      const std::string folder = hostPath(L2InstallationFolder());
      // TRANSLATORS: the L2 folder, then the run that holds it ("process 4242: ./ladder convert --all").
      tell(err, other->empty()
                    ? platform::formatText(platform::tr("another conversion is running on the KIRO-L2 installation "
                                                        "%s; try again once it has finished"),
                                           folder.c_str())
                    : platform::formatText(platform::tr("another conversion is running on the KIRO-L2 installation "
                                                        "%s (%s); try again once it has finished"),
                                           folder.c_str(), other->c_str()));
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
  style.dryRun = options.dryRun;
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
    tellUsageError(err, platform::tr("--source goes with exactly one FILE.L2M"));
    return kExitUsage;
  }
  Installations installations;
  if (std::optional<std::string> problem = SetUpInstallations(options.installations.l2Dir, options.installations.l1Dir,
                                                              options.source.has_value(), installations)) {
    tell(err, *problem);
    return kExitUsage;
  }
  std::optional<std::string> source;
  if (options.source) source = ProgramPathOfArgument(*options.source);
  int failed = 0;
  for (const std::string& argument : options.files) {
    const std::string file = ProgramPathOfArgument(argument);
    const VerifyOutcome outcome = VerifyMotionFile(installations.settings, installations.l1, file, source);
    if (outcome.passed) {
      if (!options.output.quiet)
        out << platform::formatText(platform::tr("passed %s"), EscapeControls(hostPath(file)).c_str()) << "\n";
    } else {
      ++failed;
      // TRANSLATORS: the L2 motion, then why it failed its check.
      out << platform::formatText(platform::tr("failed %s: %s"), EscapeControls(hostPath(file)).c_str(),
                                  EscapeControls(TerminalText(outcome.reason)).c_str())
          << "\n";
    }
  }
  return failed == 0 ? 0 : 1;
}

std::string versionNumber() {
  const ProjectRCVersion version(nullptr);
  return version.QueryProductVersion().value_or(platform::tr("(unknown version)"));
}

std::string versionText() {
  const ProjectRCVersion version(nullptr);
  std::string text = "ladder " + versionNumber() + "\n";
  if (const std::optional<std::string> copyright = version.QueryCopyright()) text += *copyright + "\n";
  // The licence as GNU programs state theirs; LICENSE beside the sources (and
  // the package's copyright file) holds its text.
  return text + platform::tr("License MIT: <https://opensource.org/licenses/MIT>.") + "\n" +
         platform::tr("This is free software: you are free to change and redistribute it.") + "\n" +
         platform::tr("There is NO WARRANTY, to the extent permitted by law.") + "\n";
}

}  // namespace

std::string ProgramPathOfArgument(const std::string& argument) {
  return platform::fullPathName(platform::fromHostPath(argument));
}

std::string TerminalText(const std::string& programText) {
  // Converting first matters: the trail byte of a Shift-JIS character can equal a backslash, while
  // in UTF-8 no byte of a multi-byte character can.
  std::string text = platform::toUtf8(programText);
  // An absolute program path begins with a backslash at the start, after a
  // blank or after a quote, and runs to the closing quote or to a blank
  // before the Japanese text or the colon that follows it in the messages.
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash inside a word, as in "mecha\A.FSC", is left alone, because only absolute paths
    // are rewritten.
    if (text[i] != '\\' || !(i == 0 || text[i - 1] == ' ' || text[i - 1] == '\'')) continue;
    std::size_t end = i;
    // A blank inside a name does not end the path: "\data\my file.L2M : text" becomes "/data/my
    // file.L2M : text", stopping at the blank before the colon.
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

// A parse error of CLI11 in the run's language. CLI11 words its messages in
// English alone, in a few fixed forms for each kind of error: the names and
// values are taken from them; a message of a form not known here keeps
// CLI11's words after a translated lead.
std::string parseErrorText(const CLI::ParseError& error) {
  using platform::formatText;
  using platform::tr;
  const std::string message = error.what();
  std::smatch match;
  const auto is = [&](const char* pattern) { return std::regex_match(message, match, std::regex(pattern)); };
  // A piece of the message, from the arguments as given: escaped.
  const auto part = [&](std::size_t at) { return EscapeControls(match[at].str()); };
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr &&
      is("The following argument(s?) (?:was|were) not expected: (.*)")) {
    return formatText(platform::trn("The following argument was not expected: %s",
                                    "The following arguments were not expected: %s", match[1].length() == 0 ? 1 : 2),
                      part(2).c_str());
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    // The value's name as the help gives it, without the description of its check ("N:UINT in [1 - 4096]").
    if (is("(.+): ([0-9]+) required ([^:]*)(?::.*)? missing")) {
      // TRANSLATORS: an option, how many values it needs, and the name of its value ("--l2: 1 required DIR missing").
      return formatText(tr("%s: %s required %s missing"), part(1).c_str(), part(2).c_str(), part(3).c_str());
    }
    if (is("Expected exactly ([0-9]+) arguments to (.+), got ([0-9]+)")) {
      // TRANSLATORS: the number of values needed, the option, the number given.
      return formatText(tr("Expected exactly %s arguments to %s, got %s"), part(1).c_str(), part(2).c_str(),
                        part(3).c_str());
    }
    if (is("(.+) was given a disallowed flag override")) {
      return formatText(tr("%s takes no value"), part(1).c_str());
    }
  }
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
    if (is("Could not convert: (.+) = (.*)")) {
      // TRANSLATORS: an option, then the value given to it.
      return formatText(tr("Could not convert: %s = %s"), part(1).c_str(), part(2).c_str());
    }
    if (is("The value (.*) is not an allowed value for (.+)")) {
      // TRANSLATORS: the value given, then the option.
      return formatText(tr("The value %s is not an allowed value for %s"), part(1).c_str(), part(2).c_str());
    }
    if (is("(.+): too many inputs for a flag")) return formatText(tr("%s takes no value"), part(1).c_str());
  }
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
    if (is("(.+): (.*) not in \\{(.*)\\}")) {
      // TRANSLATORS: an option, the value given, then the values it takes ("never,always").
      return formatText(tr("%s: %s not in {%s}"), part(1).c_str(), part(2).c_str(), part(3).c_str());
    }
    if (is("(.+): Value (.*) not in range (.+) to (.+)")) {
      // TRANSLATORS: an option, the value given, then the smallest and the largest it takes.
      return formatText(tr("%s: Value %s not in range %s to %s"), part(1).c_str(), part(2).c_str(), part(3).c_str(),
                        part(4).c_str());
    }
  }
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && is("(.+) is required")) {
    // TRANSLATORS: an argument or option that must be given ("FILE.L2M").
    return formatText(tr("%s is required"), part(1).c_str());
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr && is("(.+) excludes (.+)")) {
    // TRANSLATORS: two options that cannot be given together.
    return formatText(tr("%s excludes %s"), part(1).c_str(), part(2).c_str());
  }
  if (dynamic_cast<const CLI::RequiresError*>(&error) != nullptr && is("(.+) requires (.+)")) {
    // TRANSLATORS: an option, then the option it needs beside it.
    return formatText(tr("%s requires %s"), part(1).c_str(), part(2).c_str());
  }
  // TRANSLATORS: the argument parser's own message, in English.
  return formatText(tr("the arguments cannot be used: %s"), EscapeControls(message).c_str());
}

int runArguments(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  using platform::tr;
  CLI::App app(tr("Converts KIRO-L1 designs and motions into KIRO-L2. Without arguments the dialog opens."), "ladder");
  // Set before the subcommands are added: they take it from the program.
  app.formatter(std::make_shared<HelpFormatter>());
  app.set_help_flag("-h,--help", tr("Print this help and exit"));
  bool version = false;
  app.add_flag("--version", version, tr("Print the version and exit"));
  app.require_subcommand(0, 1);
  std::optional<std::string> dialogL2Dir;
  app.add_option("--l2", dialogL2Dir,
                 tr("Open the dialog on this KIRO-L2 installation, the folder of rezir2.ini (the installed program "
                    "remembers it)"))
      ->type_name("DIR");

  ConvertOptions convert;
  CLI::App* convertCommand = app.add_subcommand(
      "convert", tr("Convert L1 designs (*.FSC) and motions (*.FRM) as the dialog's buttons do, asking nothing"));
  convertCommand->add_option("FILE", convert.files, tr("L1 designs and motions to convert"))->type_name("");
  convertCommand->add_flag(
      "--all", convert.all,
      tr("Convert every design of the L1 mecha folder, then every motion of the L1 motion folder"));
  convertCommand
      ->add_option("--files-from", convert.filesFrom,
                   tr("Also convert the files named in LIST, one a line (- for standard input)"))
      ->type_name("LIST")
      ->allow_extra_args(false);  // one list each time: the names after it are FILEs
  convertCommand->add_flag("--null", convert.nulSeparated,
                           tr("The names of --files-from are separated by NUL bytes, as find -print0 writes them"));
  convertCommand->add_flag("--dry-run", convert.dryRun, tr("List what would be written where, and write nothing"));
  convertCommand
      ->add_option("--overwrite", convert.overwrite,
                   tr("Existing L2 files: keep them (WHEN is never, the default) or replace them (always)"))
      ->check(CLI::IsMember({"never", "always"}))
      ->type_name("WHEN");
  convertCommand->add_flag("--verify", convert.verify, tr("Verify every motion written against its source"));
  convertCommand->add_option("-j,--jobs", convert.jobs, tr("Convert N files at once (default: one per processor)"))
      ->type_name("N")
      ->check(CLI::Range(std::size_t{1}, std::size_t{4096}));
  convertCommand->add_option("--report", convert.report, tr("Also write the outcome of every file as JSON"))
      ->type_name("FILE");
  convert.installations.addTo(*convertCommand);
  convert.output.addTo(*convertCommand, true);
  convertCommand->footer(HelpExamples({
      {"ladder convert --all --dry-run", tr("show what would be written where")},
      {"ladder convert --all --report=report.json", tr("convert every file, and say how in JSON")},
      {"ladder convert ../VIREV1/motion/SCENE.FRM", tr("convert a motion and the mechas it uses")},
      {"ladder convert --overwrite=always --verify --all", tr("convert everything again, and check it")},
  }));

  VerifyOptions verify;
  CLI::App* verifyCommand =
      app.add_subcommand("verify", tr("Check that L2 motion files are complete and refer to L2 mechas that exist"));
  verifyCommand->add_option("FILE.L2M", verify.files, tr("L2 motion files to check"))->required()->type_name("");
  verifyCommand
      ->add_option("--source", verify.source, tr("Also check that the header describes the motion of this L1 file"))
      ->type_name("FILE.FRM");
  verify.installations.addTo(*verifyCommand);
  verify.output.addTo(*verifyCommand, false);
  verifyCommand->footer(HelpExamples({
      {"ladder verify motion/*.L2M", tr("check every motion of the L2 folder")},
      {"ladder verify --source=../VIREV1/motion/SCENE.FRM motion/SCENE.L2M",
       tr("check a motion against its L1 source")},
  }));
  app.footer(HelpExamples({
      {"ladder", tr("open the dialog")},
      {"ladder --l2=$HOME/KIRO-L2", tr("open the dialog on that installation")},
      {"ladder convert --all", tr("convert the whole KIRO-L1 installation")},
  }));

  InstallationOptions infoInstallations;
  InfoOptions info;
  CLI::App* infoCommand =
      app.add_subcommand("info", tr("Tell what L1 motions and designs and L2 motions hold, converting nothing"));
  infoCommand->add_option("FILE", info.files, tr("L1 motions (*.FRM), designs (*.FSC) and L2 motions (*.L2M)"))
      ->type_name("");
  infoCommand->add_flag("--json", info.json, tr("Print one JSON document, for scripts"));
  infoInstallations.addTo(*infoCommand);
  infoCommand->footer(HelpExamples({
      {"ladder info ../VIREV1/motion/SCENE.FRM", tr("what a motion shows, and what it misses")},
      {"ladder info --json motion/*.L2M", tr("the L2 motions' headers, for scripts")},
  }));

  PreviewOptions preview;
  CLI::App* previewCommand = AddPreviewCommand(app, preview);

  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend() - (arguments.empty() ? 0 : 1));
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // The help of the subcommand given, if any.
    out << app.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    tellUsageError(err, parseErrorText(error));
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
  if (previewCommand->parsed()) {
    if (!preview.l2Dir) preview.l2Dir = dialogL2Dir;
    return RunPreview(preview, out, err);
  }
  if (!dialogL2Dir) {
    out << app.help();
    return 0;
  }
  std::string folder;
  if (std::optional<std::string> problem = L2FolderOfArgument(*dialogL2Dir, folder)) {
    tell(err, *problem);
    return kExitUsage;
  }
  if (!HoldsL2Settings(folder)) {
    if (std::optional<std::string> unreadable = UnreadableL2Folder(folder, false)) {
      tell(err, *unreadable);
      return kExitUsage;
    }
    tell(err, platform::formatText(platform::tr("no KIRO-L2 installation: %s does not exist"),
                                   hostPath(folder + kSettingsFileName).c_str()));
    return kExitUsage;
  }
  return RunLadder(folder);
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  return StatusAfterFlushing(runArguments(arguments, out, err), out, err);
}
