// What a batch is given: FILE arguments that fail alone, two sources for one
// L2 file, a file given twice or through a link, --all's walk of linked,
// pseudo and unreadable folders, the forms of --l1 and --l2, and --files-from.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/batchconversion.h"
#include "config/l1installation.h"
#include "config/settings.h"
#include "platform/files.h"
#include "tests/app/clisample.h"
#include "tests/support/builtprogram.h"
#include "tests/support/processstate.h"

namespace {

namespace fs = std::filesystem;
using namespace clitest;

// Runs the built converter on small sample installations and compares its exit status, printed
// text, report and L2 files with tables of expected values. A case prepares the tree below a
// sample's root, runs a command from the L2 folder and reads what was left in the sample's out and
// err. One test calls the batch conversion in this process instead, to see the failure codes of
// single files. Three statuses recur: 0 when no file failed, 1 when single files failed while the
// rest were converted, 2 when the run was refused before it wrote to L2.
class BatchInputsTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest leave out the test body, so an unbuilt program gives this
  // one message and no series of failed runs.
  void SetUp() override { ASSERT_TRUE(fs::exists(programPath())) << "the program is not built: " << programPath(); }
};

// Counts newline characters, so a last line without a newline is not counted: "a\nb" gives 1. A
// message expected to be one whole line must therefore end in its newline.
std::size_t lineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Runs the program in L2 with input on its standard input.
int runWithInput(Sample& sample, const std::string& arguments, const std::string& input) {
  // The input goes through a file, so that NUL bytes reach the program unchanged; they could not
  // be part of a shell command.
  write(sample.root / "input.bin", input);
  // The cd makes paths in arguments relative to L2, so "../VIREV1" is the sample's L1 folder. The
  // display variables are removed so that the program finds no window system, and the
  // configuration folder is one inside the sample. The arguments are not quoted here: the shell
  // splits them, and a name with a blank needs its own quotes.
  const std::string command = "cd '" + (sample.root / "L2").string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                              sample.language + " XDG_CONFIG_HOME='" + (sample.root / "config").string() +
                              "' ./ladder " + arguments + " < ../input.bin > ../out.txt 2> ../err.txt";
  // std::system returns a wait status, not the exit code; it is taken apart at the end, after the
  // output files have been read.
  const int status = std::system(command.c_str());
  sample.out = contents(sample.root / "out.txt");
  sample.err = contents(sample.root / "err.txt");
  // Gives -1 when the shell did not exit normally or could not be started, a value that no case
  // expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Permission bits stop only a user other than root: as root the program runs
// as nobody (through setpriv), on a sample everyone may read and write.
// Nothing when no such user can run the program here.
std::optional<std::string> unprivilegedProgram(Sample& sample) {
  // An ordinary user is already stopped by permission bits, so the program is used directly and
  // the sample's modes stay as they are. The path returned is relative to the sample's root, like
  // the script's name below.
  if (::geteuid() != 0) return "L2/ladder";
  if (std::system("command -v setpriv > /dev/null 2>&1") != 0) return std::nullopt;
  // The script finds the program beside itself through $0, so it works from whatever folder it is
  // called. With exec, setpriv and then the program take the shell's place, and the program's exit
  // status is the one the test sees.
  write(sample.root / "as-nobody",
        "#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups \"$(dirname \"$0\")/L2/ladder\" \"$@\"\n");
  for (const auto& entry : fs::recursive_directory_iterator(sample.root)) {
    // fs::permissions follows links, so a link would change the mode of what it names, perhaps
    // outside the sample, and a link to nothing would throw.
    if (entry.is_symlink()) continue;
    // Folders keep their execute bits, because on a folder they permit reaching what is inside;
    // plain files lose them.
    fs::permissions(entry.path(),
                    entry.is_directory()
                        ? fs::perms::all
                        : fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
  }
  // The recursive iterator visits what is below the root but not the root itself, which the other
  // user must also be able to enter and write to.
  fs::permissions(sample.root, fs::perms::all);
  // The loop has just taken the execute bits from the script as from other plain files; here it
  // gets them back.
  fs::permissions(sample.root / "as-nobody", fs::perms::all);
  // A trial run shows whether the other user can start the program at all, for instance when a
  // folder on the way to it is closed to that user. If not, the caller skips its test.
  if (sample.run("--version", "L2", "as-nobody") != 0) return std::nullopt;
  return "as-nobody";
}

// The cases differ in why a file cannot be read, but share one outcome: status 1, one failure and
// two converted designs.
TEST_F(BatchInputsTest, AFileThatCannotBeReadFailsAloneAndTheOthersAreConverted) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& root)> prepare;
    const char* argument;
    // The same words are expected in the error output and in the JSON report.
    const char* reason;
  };
  const Case cases[] = {
      {"missing", [](const fs::path&) {}, "VIREV1/motion/MISSING.FRM", "no such file"},
      {"a folder", [](const fs::path& root) { fs::create_directory(root / "VIREV1/mecha/DIR.FSC"); },
       "VIREV1/mecha/DIR.FSC", "cannot be read: it is a folder"},
      {"a link to nothing",
       [](const fs::path& root) { fs::create_symlink("NOWHERE.FSC", root / "VIREV1/mecha/GONE.FSC"); },
       "VIREV1/mecha/GONE.FSC", "no such file"},
      {"a FIFO", [](const fs::path& root) { ASSERT_EQ(::mkfifo((root / "VIREV1/motion/PIPE.FRM").c_str(), 0644), 0); },
       "VIREV1/motion/PIPE.FRM", "cannot be read: it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sample sample;
    c.prepare(sample.root);
    // The failing file first and last: neither stops the others.
    EXPECT_EQ(sample.run(std::string("convert ../") + c.argument + " ../VIREV1/mecha/ROBO.FSC ../" + c.argument +
                         " ../VIREV1/mecha/ARM.FSC --report ../report.json"),
              1)
        << sample.err;
    EXPECT_TRUE(contains(sample.out, "converted 2\n")) << sample.out;
    EXPECT_TRUE(contains(sample.out, "failed    1\n")) << sample.out;
    EXPECT_TRUE(contains(sample.err, "failed " + (sample.root / c.argument).string() + ": " + c.reason + "\n"))
        << sample.err;
    EXPECT_TRUE(fs::exists(sample.root / "L2/mecha/ROBO.L2P"));
    EXPECT_TRUE(fs::exists(sample.root / "L2/mecha/ARM.L2P"));
    const auto report = nlohmann::json::parse(contents(sample.root / "report.json"));
    // Four arguments give three entries, because the failing file was named twice and is listed
    // once, at the place where it first came. That is why its entry is number 0.
    ASSERT_EQ(report["files"].size(), 3u);
    EXPECT_EQ(report["files"][0]["outcome"], "failed");
    EXPECT_EQ(report["files"][0]["reason"], c.reason);
  }
}

// Works on the summary in memory, since the codes checked here are fields of its files. The five
// sources are, by index: a missing file, a folder, a good design, a second design for the same
// target, and a motion.
TEST_F(BatchInputsTest, EachFailureOfAnInputHasItsCode) {
  Sample sample;
  fs::create_directory(sample.root / "VIREV1/mecha/DIR.FSC");
  fs::create_directories(sample.root / "elsewhere");
  // The copy holds ARM's design under ROBO's name. Lying outside L1, it is converted to the same
  // L2 file as L1's own ROBO.
  fs::copy_file(sample.root / "VIREV1/mecha/ARM.FSC", sample.root / "elsewhere/ROBO.FSC");

  // The program path and settings belong to the whole process, so leftovers of an earlier test are
  // cleared first. The path must be set before the settings are loaded, because rezir2.ini is
  // looked for in the program's folder.
  resetProcessState();
  platform::setProgramPath(platform::fromHostPath((sample.root / "L2/ladder").string()));
  ToolsetSettings settings = LoadToolsetSettings();
  settings.L1Dir = platform::fromHostPath((sample.root / "VIREV1").string()) + "\\";
  const L1Installation l1 = ReadL1Installation(settings.L1Dir);
  // Sources are given in the program's own path form, not the host's, and the reasons checked
  // below quote them in that form.
  const auto source = [&](const char* path) { return platform::fromHostPath((sample.root / path).string()); };
  const std::vector<std::string> sources = {source("VIREV1/mecha/MISSING.FSC"), source("VIREV1/mecha/DIR.FSC"),
                                            source("VIREV1/mecha/ROBO.FSC"), source("elsewhere/ROBO.FSC"),
                                            source("VIREV1/motion/SCENE.FRM")};
  // The dry run comes second, over an L2 folder the conversion has already written to. Files 2 and
  // 4 are therefore checked just for not having failed, which holds for both passes.
  for (const bool dryRun : {false, true}) {
    SCOPED_TRACE(dryRun ? "dry run" : "conversion");
    BatchOptions options;
    options.dryRun = dryRun;
    const BatchSummary summary = RunBatchConversion(settings, l1, sources, options, {});
    ASSERT_EQ(summary.files.size(), sources.size());
    EXPECT_EQ(summary.files[0].code, "missing-file");
    EXPECT_EQ(summary.files[1].code, "read-failed");
    EXPECT_EQ(summary.files[3].code, "duplicate-target");
    for (const std::size_t failed : {0, 1, 3}) EXPECT_EQ(summary.files[failed].result, FileResult::kFailed) << failed;
    EXPECT_NE(summary.files[2].result, FileResult::kFailed);
    // The motion's own ROBO is the design converted first: no conflict.
    EXPECT_NE(summary.files[4].result, FileResult::kFailed);
    // Files 0, 1 and 3; the motion at index 4 does not add to them, although it uses the ROBO
    // design that file 2 already converted.
    EXPECT_EQ(summary.failed, 3u);
    ASSERT_EQ(summary.files[3].reasons.size(), 1u);
    // The reason must name both the source that took the target first and the target itself, so
    // the user can tell which two files collide.
    EXPECT_TRUE(contains(summary.files[3].reasons[0], sources[2])) << summary.files[3].reasons[0];
    EXPECT_TRUE(contains(summary.files[3].reasons[0], summary.files[3].target)) << summary.files[3].reasons[0];
  }
  resetProcessState();
}

TEST_F(BatchInputsTest, TwoSourcesForOneTargetFailTheSecondNamingBoth) {
  Sample reference;
  ASSERT_EQ(reference.run("convert --all"), 0) << reference.err;
  // The result of a plain run over the untouched sample, keyed by path below L2. It shows later
  // whether the first source's output survived the conflict.
  const auto converted = reference.l2Files();

  struct Case {
    const char* name;
    std::function<void(const fs::path& root)> prepare;
    const char* arguments;
    const char* first;   // relative to the root
    const char* second;  // the one that fails
    const char* target;  // below L2, as the first wrote it
  };
  // Whichever source comes first in the run wins. In the third case the two names differ in case
  // alone and still count as one target, although the host keeps them as two files.
  const Case cases[] = {
      {"two designs outside L1",
       [](const fs::path& root) {
         fs::create_directories(root / "x/a");
         fs::create_directories(root / "x/b");
         fs::copy_file(root / "VIREV1/mecha/ROBO.FSC", root / "x/a/ROBO.FSC");
         // The second design has ARM's contents, so if it overwrote the target, ROBO.L2P would no
         // longer equal the reference.
         fs::copy_file(root / "VIREV1/mecha/ARM.FSC", root / "x/b/ROBO.FSC");
       },
       "../x/a/ROBO.FSC ../x/b/ROBO.FSC", "x/a/ROBO.FSC", "x/b/ROBO.FSC", "mecha/ROBO.L2P"},
      {"a design of L1 and one outside",
       [](const fs::path& root) {
         fs::create_directories(root / "x");
         // The FILE argument is taken before what --all finds, so here L1's own ROBO is the one
         // that fails. ROBO.L2P then holds ARM's design and differs from the reference, hence the
         // empty target in this case.
         fs::copy_file(root / "VIREV1/mecha/ARM.FSC", root / "x/ROBO.FSC");
       },
       "--all ../x/ROBO.FSC", "x/ROBO.FSC", "VIREV1/mecha/ROBO.FSC", ""},
      {"two names that differ in case",
       [](const fs::path& root) { fs::copy_file(root / "VIREV1/mecha/ARM.FSC", root / "VIREV1/mecha/robo.fsc"); },
       "--all", "VIREV1/mecha/ROBO.FSC", "VIREV1/mecha/robo.fsc", "mecha/ROBO.L2P"},
      {"two motions",
       [](const fs::path& root) {
         fs::create_directories(root / "x");
         // An exact copy still fails: the conflict is about the target's name, not about differing
         // contents.
         fs::copy_file(root / "VIREV1/motion/SCENE.FRM", root / "x/SCENE.FRM");
       },
       "../VIREV1/motion/SCENE.FRM ../x/SCENE.FRM", "VIREV1/motion/SCENE.FRM", "x/SCENE.FRM", "motion/SCENE.L2M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sample sample;
    c.prepare(sample.root);
    EXPECT_EQ(sample.run(std::string("convert ") + c.arguments), 1) << sample.err;
    EXPECT_TRUE(contains(sample.out, "failed    1\n")) << sample.out;
    const std::string line = "failed " + (sample.root / c.second).string() + ": ";
    ASSERT_TRUE(contains(sample.err, line)) << sample.err;
    // Takes the text after the "failed ...: " prefix; the assertion above guarantees that find
    // succeeds. Cutting it at the newline below makes sure the first source is named in this very
    // line and not elsewhere in the output.
    const std::string reason = sample.err.substr(sample.err.find(line) + line.size());
    EXPECT_TRUE(contains(reason.substr(0, reason.find('\n')), (sample.root / c.first).string())) << reason;
    // An empty target means that the output is not compared.
    if (*c.target) {
      EXPECT_EQ(contents(sample.root / "L2" / c.target), converted.at(c.target));
    }
  }
}

TEST_F(BatchInputsTest, AMechaThatSeveralMotionsUseIsConvertedOnce) {
  Sample sample;
  // Two motions with the same contents use the same mechas. The summary counts the two motions
  // given, not the mechas converted for them, and sharing a mecha is no conflict of targets.
  fs::copy_file(sample.root / "VIREV1/motion/SCENE.FRM", sample.root / "VIREV1/motion/TAKE2.FRM");
  EXPECT_EQ(sample.run("convert ../VIREV1/motion/SCENE.FRM ../VIREV1/motion/TAKE2.FRM"), 0) << sample.out;
  EXPECT_TRUE(contains(sample.out, "converted 2\nskipped   0\nfailed    0\n")) << sample.out;
  EXPECT_TRUE(fs::exists(sample.root / "L2/motion/TAKE2.L2M"));
}

TEST_F(BatchInputsTest, TheSameFileGivenTwiceIsConvertedOnce) {
  struct Case {
    const char* arguments;
    const char* summary;
  };
  // A repeat is recognised by the file reached and not by the spelling: through "..", through a
  // linked folder, or by --all finding a named file again, which leaves the sample's four files at
  // four. A missing file named twice is likewise one failure.
  const Case cases[] = {
      {"../VIREV1/mecha/ROBO.FSC ../VIREV1/mecha/ROBO.FSC", "converted 1\nskipped   0\nfailed    0\n"},
      {"../VIREV1/mecha/ROBO.FSC ../VIREV1/mecha/../mecha/ROBO.FSC", "converted 1\nskipped   0\nfailed    0\n"},
      {"../VIREV1/mecha/ROBO.FSC ../link/ROBO.FSC", "converted 1\nskipped   0\nfailed    0\n"},
      {"--all ../VIREV1/mecha/ROBO.FSC ../VIREV1/mecha/vehicles/CAR.FSC", "converted 4\nskipped   0\nfailed    0\n"},
      {"../VIREV1/motion/MISSING.FRM ../VIREV1/motion/MISSING.FRM", "converted 0\nskipped   0\nfailed    1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    Sample sample;
    fs::create_directory_symlink("VIREV1/mecha", sample.root / "link");
    // The exit status is not compared, since it is not the same for all cases; the summary tells
    // them apart.
    sample.run(std::string("convert ") + c.arguments);
    EXPECT_TRUE(contains(sample.out, c.summary)) << sample.out;
  }
}

TEST_F(BatchInputsTest, AFileReachedThroughALinkKeepsItsPlaceInL1) {
  struct Case {
    const char* name;
    const char* link;
    const char* linked;  // what the link names, relative to the root
    const char* arguments;
  };
  // The last two cases name L1 and the file by different routes, so comparing the path texts alone
  // would not show that the file lies below L1.
  const Case cases[] = {
      {"a linked subfolder", "veh", "VIREV1/mecha/vehicles", "convert ../veh/CAR.FSC"},
      {"a linked file", "CAR.FSC", "VIREV1/mecha/vehicles/CAR.FSC", "convert ../CAR.FSC"},
      {"L1 named through a link", "l1", "VIREV1", "convert --l1 ../l1 ../VIREV1/mecha/vehicles/CAR.FSC"},
      {"both through links", "l1", "VIREV1", "convert --l1 ../VIREV1 ../l1/mecha/vehicles/CAR.FSC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sample sample;
    fs::create_symlink(sample.root / c.linked, sample.root / c.link);
    EXPECT_EQ(sample.run(c.arguments), 0) << sample.err;
    EXPECT_TRUE(fs::exists(sample.root / "L2/mecha/vehicles/CAR.L2P")) << sample.out;
    // Without its place in L1 the design would land directly in mecha, losing the vehicles
    // subfolder.
    EXPECT_FALSE(fs::exists(sample.root / "L2/mecha/CAR.L2P"));
  }
}

TEST_F(BatchInputsTest, AllWalksEachRealFolderOnce) {
  Sample reference;
  ASSERT_EQ(reference.run("convert --all"), 0) << reference.err;
  const auto converted = reference.l2Files();

  struct Link {
    const char* at;  // below VIREV1
    // Read from the folder that holds the link: "." makes a link to its own folder, and ".." in
    // mecha/vehicles leads back to mecha.
    const char* to;
  };
  struct Case {
    const char* name;
    std::vector<Link> links;
    std::vector<const char*> passedOver;  // below VIREV1, each with the folder first walked
  };
  const Case cases[] = {
      {"the folder itself", {{"mecha/loop", "."}}, {"mecha/loop/: the same folder as ", "mecha/"}},
      {"a folder above", {{"mecha/vehicles/up", ".."}}, {"mecha/vehicles/up/: the same folder as ", "mecha/"}},
      {"two loops",
       {{"mecha/loop", "."}, {"mecha/vehicles/back", ".."}},
       {"mecha/loop/: the same folder as ", "mecha/"}},
      {"the motion folder", {{"motion/again", "."}}, {"motion/again/: the same folder as ", "motion/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sample sample;
    for (const Link& link : c.links) fs::create_directory_symlink(link.to, sample.root / "VIREV1" / link.at);
    EXPECT_EQ(sample.run("convert --all"), 0) << sample.err;
    EXPECT_TRUE(contains(sample.out, "converted 4\n")) << sample.out;
    // Equal to the run without links, so no second copies appeared under names such as mecha/loop.
    EXPECT_EQ(sample.l2Files(), converted);
    // For the first case this gives "passed over <root>/VIREV1/mecha/loop/: the same folder as
    // <root>/VIREV1/mecha/". With two loops, just the first note is checked.
    const std::string note = "passed over " + (sample.root / "VIREV1").string() + "/" + c.passedOver[0] +
                             (sample.root / "VIREV1").string() + "/" + c.passedOver[1] + "\n";
    EXPECT_TRUE(contains(sample.err, note)) << sample.err;
  }

  // A link to a sibling comes first in the walk: its path is the one converted.
  Sample sample;
  // "alias" sorts before "vehicles", so the real folder is the one passed over. The L2 path
  // follows the path walked, unlike a file named on the command line through a link, which keeps
  // its real place.
  fs::create_directory_symlink("vehicles", sample.root / "VIREV1/mecha/alias");
  EXPECT_EQ(sample.run("convert --all"), 0) << sample.err;
  EXPECT_TRUE(contains(sample.out, "converted 4\n")) << sample.out;
  EXPECT_TRUE(fs::exists(sample.root / "L2/mecha/alias/CAR.L2P"));
  EXPECT_TRUE(contains(sample.err, "passed over " + (sample.root / "VIREV1/mecha/vehicles/").string() +
                                       ": the same folder as " + (sample.root / "VIREV1/mecha/alias/").string()))
      << sample.err;
}

TEST_F(BatchInputsTest, AllPassesOverPseudoFileSystems) {
  if (!fs::is_directory("/proc/self")) GTEST_SKIP() << "no /proc here";
  Sample sample;
  write(sample.root / "VIREV1/VIREV1.INI", "[KIRO-L1]\r\nMechaDir=\\proc\\\r\nMotionDir=motion\r\n");
  EXPECT_EQ(sample.run("convert --all --dry-run"), 0) << sample.err;
  EXPECT_TRUE(contains(sample.err, "passed over /proc/: ")) << sample.err;
  EXPECT_TRUE(contains(sample.out, "would be converted 1\n")) << sample.out;

  Sample linked;
  // Here the mecha folder is real and just one link in it leads into /proc; the walk leaves that
  // link out and still finds the four files of the sample.
  fs::create_directory_symlink("/proc/self", linked.root / "VIREV1/mecha/self");
  EXPECT_EQ(linked.run("convert --all --dry-run"), 0) << linked.err;
  EXPECT_TRUE(contains(linked.err, "passed over " + (linked.root / "VIREV1/mecha/self/").string())) << linked.err;
  EXPECT_TRUE(contains(linked.out, "would be converted 4\n")) << linked.out;
}

TEST_F(BatchInputsTest, AFolderThatCannotBeListedFailsTheRunAndAFileThatCannotBeReadFailsAlone) {
  // On a folder, read without execute lets its names be listed, but nothing can be learned about
  // the entries behind them.
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  struct Case {
    const char* path;  // made unreadable, below the root
    fs::perms mode;
    const char* folder;  // named in the message, below the root
    const char* entry;   // the entry that could not be looked at: null for none, empty for any
  };
  const Case cases[] = {
      {"VIREV1/mecha", fs::perms::none, "VIREV1/mecha", nullptr},
      {"VIREV1/mecha/vehicles", fs::perms::none, "VIREV1/mecha/vehicles", nullptr},
      {"VIREV1/motion", fs::perms::none, "VIREV1/motion", nullptr},
      // Listed but not searchable: what it holds cannot be told from files.
      {"VIREV1/mecha/vehicles", readOnly, "VIREV1/mecha/vehicles", ""},
      // A link to a folder behind one that cannot be searched.
      {"private", fs::perms::none, "VIREV1/mecha", "hidden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(static_cast<int>(c.mode)));
    Sample sample;
    fs::create_directories(sample.root / "private/inner");
    // The target is read from VIREV1/mecha, so it names private/inner below the root. Closing
    // private leaves the link visible but its target out of reach.
    fs::create_directory_symlink("../../private/inner", sample.root / "VIREV1/mecha/hidden");
    // Must come before the case's mode is set: as root, this call opens the folders of the sample
    // again and would undo it.
    const std::optional<std::string> program = unprivilegedProgram(sample);
    if (!program) GTEST_SKIP() << "running as root, and no other user can run the program here";
    fs::permissions(sample.root / c.path, c.mode);
    // Without the link, the folder behind it is no matter.
    if (!c.entry || *c.entry == '\0') fs::remove(sample.root / "VIREV1/mecha/hidden");
    EXPECT_EQ(sample.run("convert --all", "L2", *program), 2) << sample.out;
    // Opened again so that the checks below, and the removal of the sample, can get into the
    // folder.
    fs::permissions(sample.root / c.path, fs::perms::all);
    const std::string tail = (sample.root / c.folder).string() + "/: Permission denied\n";
    if (!c.entry) {
      EXPECT_EQ(sample.err, "ladder: cannot list the folder " + tail);
    } else {
      const std::string head = std::string("ladder: cannot look at ") + c.entry;
      EXPECT_EQ(sample.err.substr(0, head.size()), head) << sample.err;
      // 15 is the length of " in the folder ", so the piece compared runs from there to the end of
      // the message. Which entry is named before it stays open when the case gives an empty one.
      EXPECT_TRUE(sample.err.size() > tail.size() &&
                  sample.err.substr(sample.err.size() - tail.size() - 15) == " in the folder " + tail)
          << sample.err;
    }
    // A new sample's L2 folder is the measure of an untouched one.
    EXPECT_EQ(sample.l2Files(), Sample().l2Files()) << "nothing may be written";
  }

  Sample sample;
  const std::optional<std::string> program = unprivilegedProgram(sample);
  if (!program) GTEST_SKIP() << "running as root, and no other user can run the program here";
  // A closed file, unlike a closed folder, does not stop the run: the status is 1 and the design
  // given after it is still converted.
  fs::permissions(sample.root / "VIREV1/motion/SCENE.FRM", fs::perms::none);
  EXPECT_EQ(sample.run("convert ../VIREV1/motion/SCENE.FRM ../VIREV1/mecha/ROBO.FSC", "L2", *program), 1);
  EXPECT_TRUE(contains(sample.err, "failed " + (sample.root / "VIREV1/motion/SCENE.FRM").string() +
                                       ": cannot be read: Permission denied\n"))
      << sample.err;
  EXPECT_TRUE(fs::exists(sample.root / "L2/mecha/ROBO.L2P"));
}

TEST_F(BatchInputsTest, L1AndL2TakeTheFolderOrItsSettingsFile) {
  struct Case {
    const char* arguments;
    int status;
    // The start of the message, not always all of it: the two "one folder" cases leave the rest
    // open.
    const char* inErr;
  };
  // Settings files are recognised whatever the case of their names, as REZIR2.INI and vireV1.ini
  // show. Paths are relative to L2, so "--l1 ." names the L2 folder itself, and l2link reaches the
  // same folder by another name.
  const Case cases[] = {
      {"--l2 rezir2.ini", 0, ""},
      {"--l2 ../L2/REZIR2.INI", 0, ""},
      {"--l1 ../VIREV1/VIREV1.INI", 0, ""},
      {"--l1 ../VIREV1/vireV1.ini --l2 .", 0, ""},
      {"--l1 ../mechaonly", 0, ""},
      {"--l1 /", 2, "ladder: no KIRO-L1 installation: / holds neither PIK.EXE nor VIREV1.INI\n"},
      {"--l1 ''", 2, "ladder: no KIRO-L1 installation: --l1 is empty\n"},
      {"--l2 ''", 2, "ladder: no KIRO-L2 installation: --l2 is empty\n"},
      {"--l1 ../VIREV1/PIK.EXE", 2,
       "ladder: no KIRO-L1 installation: ../VIREV1/PIK.EXE is neither a folder nor its VIREV1.INI\n"},
      {"--l2 ../VIREV1/VIREV1.INI", 2,
       "ladder: no KIRO-L2 installation: ../VIREV1/VIREV1.INI is neither a folder nor its rezir2.ini\n"},
      {"--l1 .", 2, "ladder: the KIRO-L1 and KIRO-L2 installations are one folder, "},
      {"--l1 ../l2link", 2, "ladder: the KIRO-L1 and KIRO-L2 installations are one folder, "},
  };
  // One sample serves all the cases, because a dry run writes nothing; the last check of the test
  // confirms that.
  Sample sample;
  fs::create_directory_symlink("L2", sample.root / "l2link");
  // An L1 folder known by its mecha folder alone.
  fs::create_directories(sample.root / "mechaonly/mecha");
  fs::copy_file(sample.root / "VIREV1/mecha/ROBO.FSC", sample.root / "mechaonly/mecha/ROBO.FSC");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(sample.run(std::string("convert --all --dry-run ") + c.arguments), c.status) << sample.err;
    if (c.status == 0) {
      EXPECT_TRUE(contains(sample.out, "would fail         0\n")) << sample.out;
      continue;
    }
    // rfind with position 0 can match only at the start, so this is a test for a prefix. The line
    // count then rules out further messages after it.
    EXPECT_TRUE(sample.err.rfind(c.inErr, 0) == 0) << sample.err;
    EXPECT_EQ(lineCount(sample.err), 1u) << sample.err;
  }
  EXPECT_EQ(sample.l2Files(), Sample().l2Files()) << "nothing may be written";
}

TEST_F(BatchInputsTest, TheDialogTakesTheL2SettingsFileToo) {
  Sample sample;
  // Without "convert" the program shows its dialog, here as text answered from standard input. The
  // refused run below prints nothing to standard output, so it ends before the dialog appears.
  EXPECT_EQ(runWithInput(sample, "--l2 ../L2/rezir2.ini", "3\n"), 0) << sample.err;
  EXPECT_TRUE(contains(sample.out, "KIRO-L1 to L2 Converter")) << sample.out;
  EXPECT_EQ(runWithInput(sample, "--l2 ../VIREV1/VIREV1.INI", "3\n"), 2);
  EXPECT_EQ(sample.err,
            "ladder: no KIRO-L2 installation: ../VIREV1/VIREV1.INI is neither a folder nor its rezir2.ini\n");
  EXPECT_EQ(sample.out, "");
}

TEST_F(BatchInputsTest, FilesFromAddsTheNamesOfAList) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    // A std::string and not a char pointer, because one list holds NUL bytes, at which a char
    // pointer would end.
    std::string list;
    const char* arguments;  // the list is ../list.txt or standard input
    int status;
    const char* inOut;
    const char* inErr;
  };
  // Empty names, from a blank line or two NULs in a row, are passed over. A blank inside a name
  // does not split it. In the case with --all, the sample's four files and the extra design make
  // 5, the repeated names adding nothing; with two lists, ROBO comes from both and counts once
  // beside ARM and CAR, making 3.
  const Case cases[] = {
      {"lines", "../VIREV1/mecha/ROBO.FSC\n\n../VIREV1/mecha/new arm.FSC\n", "--files-from ../list.txt", 0,
       "converted 2\n", ""},
      {"no last newline", "../VIREV1/mecha/ROBO.FSC\n../VIREV1/mecha/new arm.FSC", "--files-from ../list.txt", 0,
       "converted 2\n", ""},
      {"standard input", "../VIREV1/mecha/ROBO.FSC\n../VIREV1/mecha/new arm.FSC\n", "--files-from -", 0,
       "converted 2\n", ""},
      {"NUL bytes", "../VIREV1/mecha/ROBO.FSC\0\0../VIREV1/mecha/new arm.FSC\0"s, "--null --files-from -", 0,
       "converted 2\n", ""},
      {"with FILEs and --all", "../VIREV1/mecha/ROBO.FSC\n../VIREV1/mecha/vehicles/CAR.FSC\n",
       "../VIREV1/mecha/ROBO.FSC --all --files-from ../list.txt", 0, "converted 5\nskipped   0\nfailed    0\n", ""},
      {"twice, FILEs between", "../VIREV1/mecha/ROBO.FSC\n",
       "--files-from ../list.txt ../VIREV1/mecha/ARM.FSC --files-from - ../VIREV1/mecha/vehicles/CAR.FSC", 0,
       "converted 3\nskipped   0\nfailed    0\n", ""},
      {"a missing name", "../VIREV1/mecha/NONE.FSC\n../VIREV1/mecha/ROBO.FSC\n", "--files-from ../list.txt", 1,
       "failed    1\n", ""},
      {"not a design", "../VIREV1/mecha/ROBO.BMP\n", "--files-from ../list.txt", 2, "",
       "ladder: ../VIREV1/mecha/ROBO.BMP is neither a design (*.FSC) nor a motion (*.FRM)\n"},
      {"no list", "", "--files-from ../nolist.txt", 2, "",
       "ladder: --files-from ../nolist.txt: No such file or directory\n"},
      {"a folder", "", "--files-from ../VIREV1", 2, "", "ladder: --files-from ../VIREV1: Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sample sample;
    fs::copy_file(sample.root / "VIREV1/mecha/ARM.FSC", sample.root / "VIREV1/mecha/new arm.FSC");
    write(sample.root / "list.txt", c.list);
    // The same list goes to list.txt and to standard input, so a case may read either, or both as
    // the one with two lists does.
    EXPECT_EQ(runWithInput(sample, std::string("convert ") + c.arguments, c.list), c.status) << sample.err;
    // An empty inOut is found in any output, so the refused cases pass here and are judged by
    // their error text.
    EXPECT_TRUE(contains(sample.out, c.inOut)) << sample.out;
    if (c.status == 2) {
      EXPECT_EQ(sample.err, c.inErr);
      EXPECT_EQ(sample.l2Files(), Sample().l2Files()) << "nothing may be written";
    } else if (c.status == 0) {
      // Each case with status 0 has ROBO in its list, so this file must exist whichever way the
      // list was read.
      EXPECT_TRUE(fs::exists(sample.root / "L2/mecha/ROBO.L2P"));
    }
  }
}

}  // namespace
