// The built program's report of a batch: where it may go, what it says, and
// that a batch stopped by a signal or a closed pipe still writes it; and the
// command line's own output that cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/clisample.h"
#include "tests/support/builtprogram.h"
#include "tests/support/sourcetree.h"

namespace {

namespace fs = std::filesystem;
using namespace clitest;

// How the program is started by run() below.
struct Launch {
  std::vector<std::string> arguments;
  std::string standardOutput = "out.txt";  // relative to the sample's root, or absolute
  bool ignorePipeSignal = false;           // SIGPIPE ignored, as some callers leave it
  std::string standardError;               // a file instead of the pipe, when given
};

// The program started in the sample's L2 folder with standard error on a pipe
// of the smallest size the system allows: a batch whose progress lines are
// longer than that cannot finish while the test does not read them.
class Running {
 public:
  Running(Sample& sample, const Launch& launch) {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    EXPECT_GE(::fcntl(ends[1], F_SETPIPE_SZ, 4096), 0) << "a pipe of one page";
    const fs::path output = fs::path(launch.standardOutput).is_absolute() ? fs::path(launch.standardOutput)
                                                                        : sample.root / launch.standardOutput;
    std::vector<std::string> arguments = {(sample.root / "L2/ladder").string()};
    arguments.insert(arguments.end(), launch.arguments.begin(), launch.arguments.end());
    const std::string folder = (sample.root / "L2").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      // The signals as a user's shell leaves them, whatever the test runner's are.
      for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(signalNumber, SIG_DFL);
      if (launch.ignorePipeSignal) ::signal(SIGPIPE, SIG_IGN);
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = launch.standardError.empty() ? ends[1] : ::open(launch.standardError.c_str(), O_WRONLY);
      if (in < 0 || out < 0 || err < 0 || ::chdir(folder.c_str()) != 0) ::_exit(126);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::close(ends[0]);
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      // The lines these tests wait for, in English.
      ::setenv("LANGUAGE", "en", 1);
      std::vector<char*> argv;
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(ends[1]);
    errors_ = ends[0];
  }
  ~Running() {
    if (errors_ >= 0) ::close(errors_);
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // Reads standard error up to the end of the first line holding text; that
  // line, empty when standard error ended before.
  std::string lineWith(const std::string& text) {
    std::string line;
    char ch;
    while (::read(errors_, &ch, 1) == 1) {
      line += ch;
      if (ch != '\n') continue;
      err += line;
      if (contains(line, text)) return line;
      line.clear();
    }
    err += line;
    return {};
  }
  void signal(int signalNumber) { ::kill(pid_, signalNumber); }
  void closeErrors() {
    ::close(errors_);
    errors_ = -1;
  }
  // Reads standard error to its end and waits for the program; its wait status.
  int wait() {
    char buffer[4096];
    for (ssize_t n; errors_ >= 0 && (n = ::read(errors_, buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      err.append(buffer, static_cast<std::size_t>(n));
    }
    ::waitpid(pid_, &status_, 0);
    return status_;
  }

  std::string err;

 private:
  pid_t pid_ = -1;
  int errors_ = -1;
  int status_ = -1;
};

int exitStatus(int waitStatus) { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1; }

// The files of the tree below folder whose names are those of the writers'
// temporary files.
std::vector<std::string> temporariesBelow(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".ladder-") != std::string::npos || name.find(".part") != std::string::npos)
      found.push_back(entry.path().string());
  }
  return found;
}

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(programPath())) << "the program is not built: " << programPath(); }
};

TEST_F(ReportTest, AReportThatWouldReplaceAFileOfTheInstallationsOrCannotBeWrittenIsRefusedBeforeAnything) {
  struct Case {
    const char* report;  // relative to L2
    const char* inErr;
  };
  const Case cases[] = {
      {"../VIREV1/mecha/ROBO.FSC", "would replace a file of the installations"},
      {"../VIREV1/mecha/ROBO.BMP", "would replace a file of the installations"},
      {"../VIREV1/motion/SCENE.FRM", "would replace a file of the installations"},
      {"../VIREV1/mecha/BODY.SUF", "would replace a file of the installations"},
      {"rezir2.ini", "would replace a file of the installations"},
      {"REZIR2.INI", "would replace a file of the installations"},
      {"../VIREV1/VIREV1.INI", "would replace a file of the installations"},
      // Files the run writes, spelt in another case than the run spells them.
      {"motion/scene.l2m", "would replace a file of the installations"},
      {"mecha/Robo.Bmp", "would replace a file of the installations"},
      // Links followed, a hard link known by its inode, the program itself.
      {"../design.json", "would replace a file of the installations"},
      {"../settings.json", "which a report never replaces"},
      {"ladder", "which a report never replaces"},
      {"../missing/report.json", "the folder " },
      {"../VIREV1/PIK.EXE/report.json", "is no folder"},
      {"mecha", "is a folder"},
      {"", "the report's name is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    Sample sample;
    fs::create_symlink("VIREV1/mecha/ROBO.FSC", sample.root / "design.json");
    fs::create_hard_link(sample.root / "L2/rezir2.ini", sample.root / "settings.json");
    const auto l1 = filesBelow(sample.root / "VIREV1");
    const std::string settings = contents(sample.root / "L2/rezir2.ini");
    const auto l2 = sample.l2Files();
    EXPECT_EQ(sample.run(std::string("convert --all --report '") + c.report + "'"), 2) << sample.err;
    EXPECT_TRUE(contains(sample.err, c.inErr)) << sample.err;
    EXPECT_EQ(sample.out, "");
    EXPECT_EQ(filesBelow(sample.root / "VIREV1"), l1);
    EXPECT_EQ(contents(sample.root / "L2/rezir2.ini"), settings);
    EXPECT_EQ(sample.l2Files(), l2) << "nothing is converted";
    EXPECT_TRUE(fs::is_symlink(sample.root / "L2/ladder"));
    EXPECT_EQ(temporariesBelow(sample.root), std::vector<std::string>());
  }
}

TEST_F(ReportTest, AReportBesideTheInstallationOrReplacingAnOldOneIsWrittenWhole) {
  struct Case {
    const char* report;    // relative to L2
    const char* written;   // the file that holds it then, relative to the root
  };
  const Case cases[] = {
      {"report.json", "L2/report.json"},
      {"../old.json", "old.json"},
      // A link is followed: the file it names is replaced, the link stays.
      {"../latest.json", "reports/r.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    Sample sample;
    write(sample.root / "old.json", "an old report");
    fs::create_directory(sample.root / "reports");
    write(sample.root / "reports/r.json", "an old report");
    fs::create_symlink("reports/r.json", sample.root / "latest.json");
    ASSERT_EQ(sample.run(std::string("convert --all --report ") + c.report), 0) << sample.err;
    const auto report = nlohmann::json::parse(contents(sample.root / c.written));
    EXPECT_EQ(report["converted"], 4);
    EXPECT_TRUE(fs::is_symlink(sample.root / "latest.json"));
    EXPECT_EQ(temporariesBelow(sample.root), std::vector<std::string>());
  }
}

TEST_F(ReportTest, ALinkOrAFifoAtTheNameOfAnEarlierTemporaryFileIsLeftAlone) {
  Sample sample;
  write(sample.root / "victim.txt", "not a report");
  for (const char* name : {"L2/report.json.part", "L2/.report.json.part", "L2/.report.json.tmp"})
    fs::create_symlink(sample.root / "victim.txt", sample.root / name);
  ASSERT_EQ(::mkfifo((sample.root / "L2/fifo.json.part").c_str(), 0644), 0);
  // Open for reading without waiting: a write into the FIFO would not block,
  // and shows here.
  const int fifo = ::open((sample.root / "L2/fifo.json.part").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fifo, 0);
  EXPECT_EQ(sample.run("convert --all --report report.json"), 0) << sample.err;
  EXPECT_EQ(sample.run("convert --all --report fifo.json"), 0) << sample.err;
  char byte;
  EXPECT_LE(::read(fifo, &byte, 1), 0);
  ::close(fifo);
  EXPECT_EQ(contents(sample.root / "victim.txt"), "not a report");
  EXPECT_TRUE(fs::is_symlink(sample.root / "L2/report.json.part"));
  EXPECT_EQ(nlohmann::json::parse(contents(sample.root / "L2/report.json"))["converted"], 4);
  EXPECT_EQ(nlohmann::json::parse(contents(sample.root / "L2/fifo.json"))["skipped"], 4);
}

TEST_F(ReportTest, ADeviceAFifoOrStandardOutputIsWrittenIntoAndNotReplaced) {
  Sample sample;
  ASSERT_EQ(::mkfifo((sample.root / "report.fifo").c_str(), 0644), 0);
  std::string fromFifo;
  std::thread reader([&] { fromFifo = contents(sample.root / "report.fifo"); });
  EXPECT_EQ(sample.run("convert --all --report ../report.fifo"), 0) << sample.err;
  reader.join();
  EXPECT_EQ(nlohmann::json::parse(fromFifo)["converted"], 4);
  EXPECT_TRUE(fs::is_fifo(sample.root / "report.fifo"));

  EXPECT_EQ(sample.run("convert --all --overwrite=always --report /dev/null"), 0) << sample.err;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(contains(sample.out, "converted 4\n")) << sample.out;

  // "-": the report is all of standard output, the summary goes to standard error.
  EXPECT_EQ(sample.run("convert --all --report -"), 0) << sample.err;
  EXPECT_EQ(nlohmann::json::parse(sample.out)["skipped"], 4);
  EXPECT_TRUE(contains(sample.err, "skipped   4\n")) << sample.err;

  // /dev/stdout, here a regular file: written after the summary, not replaced.
  EXPECT_EQ(sample.run("convert --all --report /dev/stdout"), 0) << sample.err;
  const std::size_t json = sample.out.find('{');
  ASSERT_NE(json, std::string::npos) << sample.out;
  EXPECT_TRUE(contains(sample.out.substr(0, json), "skipped   4\n")) << sample.out;
  EXPECT_EQ(nlohmann::json::parse(sample.out.substr(json))["skipped"], 4);

  EXPECT_EQ(sample.run("convert --all --report /dev/full"), 1);
  EXPECT_TRUE(contains(sample.err, "the report /dev/full cannot be written: No space left on device")) << sample.err;
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(ReportTest, TheReportNamesItsFormatTheRunAndACodeAndTheKeptFilesForEachFile) {
  Sample sample;
  const std::string scene = contents(sample.root / "VIREV1/motion/SCENE.FRM");
  write(sample.root / "VIREV1/motion/BAD.FRM", "not a frame file\r\n");
  write(sample.root / "VIREV1/motion/LONG.FRM", replaced(scene, "Frame: 0 60", "Frame: 0 1500000"));
  write(sample.root / "VIREV1/motion/GONE.FRM", replaced(scene, "\tMechanic: ARM.FSC", "\tMechanic: GONE.FSC"));
  ASSERT_EQ(sample.run("--version"), 0);
  const std::string firstLine = sample.out.substr(0, sample.out.find('\n'));
  const std::string version = firstLine.substr(firstLine.rfind(' ') + 1);
  ASSERT_EQ(sample.run("convert ../VIREV1/mecha/ARM.FSC"), 0) << sample.err;
  ASSERT_EQ(sample.run("convert --all -j 2 --report ../report.json"), 1) << sample.err;
  const auto report = nlohmann::json::parse(contents(sample.root / "report.json"));

  EXPECT_EQ(report["format"], 2);
  EXPECT_EQ(report["version"], version);
  EXPECT_EQ(report["l1"], (sample.root / "VIREV1").string() + "/");
  EXPECT_EQ(report["l2"], (sample.root / "L2").string() + "/");
  const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
  EXPECT_TRUE(std::regex_match(report["started"].get<std::string>(), iso)) << report["started"];
  EXPECT_TRUE(std::regex_match(report["ended"].get<std::string>(), iso)) << report["ended"];
  EXPECT_LE(report["started"].get<std::string>(), report["ended"].get<std::string>());
  EXPECT_EQ(report["options"],
            nlohmann::json({{"files", nlohmann::json::array()}, {"files_from", nlohmann::json::array()},
                            {"null", false}, {"all", true}, {"dry_run", false}, {"verify", false},
                            {"overwrite", "never"}, {"jobs", 2}, {"quiet", false}, {"verbose", false},
                            {"report", "../report.json"}}));
  EXPECT_EQ(report["interrupted"], false);
  EXPECT_EQ(report["dry_run"], false);

  const std::string l1 = (sample.root / "VIREV1").string();
  const std::string l2 = (sample.root / "L2").string();
  struct Expected {
    std::string source;
    const char* outcome;
    const char* code;
    std::vector<std::string> kept;
  };
  const std::vector<Expected> expected = {
      {l1 + "/mecha/ARM.FSC", "skipped", "skipped-existing", {l2 + "/mecha/ARM.L2P"}},
      {l1 + "/mecha/ROBO.FSC", "converted", "converted", {}},
      {l1 + "/mecha/vehicles/CAR.FSC", "converted", "converted", {}},
      {l1 + "/motion/BAD.FRM", "failed", "read-failed", {}},
      {l1 + "/motion/GONE.FRM", "converted", "missing-mecha", {}},
      {l1 + "/motion/LONG.FRM", "failed", "too-many-frames", {}},
      {l1 + "/motion/SCENE.FRM", "converted", "converted", {}},
  };
  ASSERT_EQ(report["files"].size(), expected.size()) << report.dump(2);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& file = report["files"][i];
    SCOPED_TRACE(expected[i].source);
    EXPECT_EQ(file["source"], expected[i].source);
    EXPECT_EQ(file["outcome"], expected[i].outcome);
    EXPECT_EQ(file["code"], expected[i].code) << file["reason"];
    EXPECT_EQ(file["kept"].get<std::vector<std::string>>(), expected[i].kept);
    // The keys of the first format stay.
    for (const char* key : {"targets", "reason", "notes", "bytes_written", "seconds"}) EXPECT_TRUE(file.contains(key)) << key;
  }
  EXPECT_EQ(report["converted"], 4);
  EXPECT_EQ(report["skipped"], 1);
  EXPECT_EQ(report["failed"], 2);

  // A second run keeps the motion's own L2 file: that is what it names.
  ASSERT_EQ(sample.run("convert ../VIREV1/motion/SCENE.FRM --report ../again.json"), 0) << sample.err;
  const auto again = nlohmann::json::parse(contents(sample.root / "again.json"));
  EXPECT_EQ(again["files"][0]["code"], "skipped-existing");
  EXPECT_EQ(again["files"][0]["kept"], nlohmann::json::array({l2 + "/motion/SCENE.L2M"}));
  EXPECT_EQ(again["files"][0]["targets"], nlohmann::json::array());
}

// The failures of value against the part of JSON Schema that the report's
// schema uses (type, const, enum, minimum, required, properties, items, $ref
// into $defs), each naming where in the value it is; and every key of an
// object must be among the schema's properties, so that nothing the report
// writes goes undocumented.
void collectSchemaFailures(const nlohmann::json& value, const nlohmann::json& schema, const nlohmann::json& root,
                           const std::string& where, std::vector<std::string>& failures) {
  if (schema.contains("$ref")) {
    const std::string ref = schema["$ref"];
    const std::string prefix = "#/$defs/";
    if (ref.rfind(prefix, 0) != 0) return failures.push_back(where + ": unknown $ref " + ref);
    return collectSchemaFailures(value, root["$defs"][ref.substr(prefix.size())], root, where, failures);
  }
  const auto fail = [&](const std::string& what) { failures.push_back(where + ": " + what + " in " + value.dump()); };
  if (schema.contains("const") && value != schema["const"]) fail("not " + schema["const"].dump());
  if (schema.contains("enum") &&
      std::find(schema["enum"].begin(), schema["enum"].end(), value) == schema["enum"].end())
    fail("not one of " + schema["enum"].dump());
  if (schema.contains("type")) {
    const std::string type = schema["type"];
    const bool matches = (type == "object" && value.is_object()) || (type == "array" && value.is_array()) ||
                         (type == "string" && value.is_string()) || (type == "boolean" && value.is_boolean()) ||
                         (type == "integer" && value.is_number_integer()) ||
                         (type == "number" && value.is_number());
    if (!matches) return fail("not of type " + type);
  }
  if (schema.contains("minimum") && value.is_number() && value.get<double>() < schema["minimum"].get<double>())
    fail("below " + schema["minimum"].dump());
  if (value.is_object()) {
    for (const auto& key : schema.value("required", nlohmann::json::array())) {
      if (!value.contains(key.get<std::string>())) fail("no " + key.dump());
    }
    for (const auto& [key, member] : value.items()) {
      if (!schema.contains("properties") || !schema["properties"].contains(key)) {
        fail("undocumented key " + key);
        continue;
      }
      collectSchemaFailures(member, schema["properties"][key], root, where + "." + key, failures);
    }
  }
  if (value.is_array() && schema.contains("items")) {
    for (std::size_t i = 0; i < value.size(); ++i)
      collectSchemaFailures(value[i], schema["items"], root, where + "[" + std::to_string(i) + "]", failures);
  }
}

TEST_F(ReportTest, ReportsFollowTheSchemaInstalledWithTheProgram) {
  const auto schema = nlohmann::json::parse(contents(sourceTree() / "resources/report/report.schema.json"));
  Sample sample;
  const std::string scene = contents(sample.root / "VIREV1/motion/SCENE.FRM");
  write(sample.root / "VIREV1/motion/BAD.FRM", "not a frame file\r\n");
  write(sample.root / "VIREV1/motion/GONE.FRM", replaced(scene, "\tMechanic: ARM.FSC", "\tMechanic: GONE.FSC"));
  ASSERT_EQ(sample.run("convert ../VIREV1/mecha/ARM.FSC"), 0) << sample.err;
  const std::vector<std::string> runs = {"convert --all --verify --report ../report.json",
                                         "convert --all --dry-run --report ../report.json",
                                         "convert --all --overwrite=always --report ../report.json"};
  std::set<std::string> codes;
  for (const std::string& arguments : runs) {
    SCOPED_TRACE(arguments);
    sample.run(arguments);
    const auto report = nlohmann::json::parse(contents(sample.root / "report.json"));
    std::vector<std::string> failures;
    collectSchemaFailures(report, schema, schema, "report", failures);
    EXPECT_EQ(failures, std::vector<std::string>());
    for (const auto& file : report["files"]) codes.insert(file["code"].get<std::string>());
  }
  // The checker itself: a wrong code, a missing key and an undocumented one fail.
  auto report = nlohmann::json::parse(contents(sample.root / "report.json"));
  report["files"][0]["code"] = "done";
  report["files"][0].erase("kept");
  report["surprise"] = 1;
  std::vector<std::string> failures;
  collectSchemaFailures(report, schema, schema, "report", failures);
  EXPECT_EQ(failures.size(), 3u) << ::testing::PrintToString(failures);
  EXPECT_GE(codes.size(), 4u) << ::testing::PrintToString(codes);
}

// Motions with long names: their progress lines fill the pipe of standard
// error long before the batch could end.
constexpr int kLongBatch = 60;

void addLongBatch(Sample& sample) {
  const std::string scene = contents(sample.root / "VIREV1/motion/SCENE.FRM");
  for (int i = 0; i < kLongBatch; ++i) {
    write(sample.root / "VIREV1/motion" / (std::string(100, 'M') + std::to_string(1000 + i) + ".FRM"), scene);
  }
}

// What a stopped batch left: every L2 motion there whole (the check passes)
// and named by the report as converted, no temporary file, and a report that
// says it was interrupted before the end.
void expectStoppedBatch(Sample& sample, const fs::path& reportFile) {
  EXPECT_EQ(temporariesBelow(sample.root), std::vector<std::string>());
  const auto report = nlohmann::json::parse(contents(reportFile));
  EXPECT_EQ(report["interrupted"], true);
  EXPECT_LT(report["files"].size(), 3u + 1u + kLongBatch);
  std::set<std::string> written;
  for (const auto& file : report["files"]) {
    EXPECT_NE(file["outcome"], "failed") << file.dump();
    for (const auto& target : file["targets"]) written.insert(target.get<std::string>());
  }
  std::string motions;
  for (const auto& entry : fs::directory_iterator(sample.root / "L2/motion")) {
    if (entry.path().extension() != ".L2M") continue;
    EXPECT_TRUE(written.count(entry.path().string())) << entry.path();
    motions += " 'motion/" + entry.path().filename().string() + "'";
  }
  ASSERT_FALSE(motions.empty()) << "the batch was stopped before it converted a motion";
  EXPECT_EQ(sample.run("verify" + motions), 0) << sample.out;
}

TEST_F(ReportTest, ASignalStopsTheBatchBetweenFilesWritesTheReportAndEndsAsTheSignalWould) {
  struct Case {
    const char* name;
    int signalNumber;    // sent; 0: standard error is closed instead
    bool ignorePipe;     // SIGPIPE ignored: the closed pipe is seen as EPIPE
    int endingSignal;
    const char* jobs = "1";
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, false, SIGTERM},
      {"SIGTERM, four files at once", SIGTERM, false, SIGTERM, "4"},
      {"SIGINT", SIGINT, false, SIGINT},
      {"SIGHUP", SIGHUP, false, SIGHUP},
      {"closed pipe", 0, false, SIGPIPE},
      {"closed pipe, SIGPIPE ignored", 0, true, SIGPIPE},
      {"closed pipe, four files at once", 0, false, SIGPIPE, "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sample sample;
    addLongBatch(sample);
    Launch launch;
    launch.arguments = {"convert", "--all", "-j", c.jobs, "--report", "../report.json"};
    launch.ignorePipeSignal = c.ignorePipe;
    Running program(sample, launch);
    // A motion has been converted: more lines than the pipe holds are to come.
    EXPECT_TRUE(contains(program.lineWith(".FRM\n"), "converted")) << program.err;
    if (c.signalNumber != 0) {
      program.signal(c.signalNumber);
    } else {
      program.closeErrors();
    }
    const int status = program.wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << exitStatus(status) << "\n" << program.err;
    EXPECT_EQ(WTERMSIG(status), c.endingSignal);
    // The summary says what was done.
    EXPECT_TRUE(contains(contents(sample.root / "out.txt"), "failed    0\n")) << contents(sample.root / "out.txt");
    expectStoppedBatch(sample, sample.root / "report.json");
  }
}

TEST_F(ReportTest, OutputThatCannotBeWrittenIsAnError) {
  const std::vector<std::vector<std::string>> cases = {
      {"convert", "--all"},
      {"convert", "--all", "--dry-run"},
      {"verify", "motion/SCENE.L2M"},
      {"--help"},
      {"--version"},
  };
  Sample sample;
  ASSERT_EQ(sample.run("convert --all"), 0) << sample.err;
  // A summary longer than the output's buffer fails while it is written, not
  // at the end: the error is still told with its cause.
  fs::create_directory(sample.root / "VIREV1/mecha/many");
  for (int i = 0; i < 200; ++i) {
    fs::copy_file(sample.root / "VIREV1/mecha/ARM.FSC",
                  sample.root / ("VIREV1/mecha/many/A-DESIGN-WITH-A-LONG-NAME-" + std::to_string(i) + ".FSC"));
  }
  for (const auto& arguments : cases) {
    SCOPED_TRACE(arguments[0] + " " + arguments.back());
    Launch launch;
    launch.arguments = arguments;
    launch.standardOutput = "/dev/full";
    Running program(sample, launch);
    const int status = program.wait();
    EXPECT_EQ(exitStatus(status), 1) << program.err;
    EXPECT_TRUE(contains(program.err, "ladder: write error on standard output: No space left on device"))
        << program.err;
  }
  fs::remove_all(sample.root / "VIREV1/mecha/many");
  // Standard error that cannot be written: the progress lines are lost, and
  // the run says so by its status; the batch goes on and the report is written.
  Launch launch;
  launch.arguments = {"convert", "--all", "--overwrite=always", "--report", "../report.json"};
  launch.standardError = "/dev/full";
  Running program(sample, launch);
  EXPECT_EQ(exitStatus(program.wait()), 1);
  EXPECT_TRUE(contains(contents(sample.root / "out.txt"), "converted 4\n"));
  EXPECT_EQ(nlohmann::json::parse(contents(sample.root / "report.json"))["converted"], 4);
}

}  // namespace
