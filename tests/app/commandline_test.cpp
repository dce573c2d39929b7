// The built program's command line on copies of the sample installation:
// arguments, conversions without questions, the report, and the check of L2
// motion files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/clisample.h"
#include "tests/support/builtprogram.h"
#include "tests/support/sourcetree.h"

namespace {

namespace fs = std::filesystem;
using namespace clitest;

// The tests run the built program as a separate process on a fresh copy of the sample
// installation, then judge it by exit status, output and the files on disk. The L2 files are
// compared as maps from relative path to bytes, so copies in different temporary folders can be
// equal. Those maps leave out rezir2.ini, which is why tests that care about the settings read
// that file separately.
class CommandLineTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so an absent program gives this one
  // message and not a string of failed commands.
  void SetUp() override { ASSERT_TRUE(fs::exists(programPath())) << "the program is not built: " << programPath(); }
};

// inOut and inErr are parts to look for, not whole texts. An empty one is found in any output and
// so checks nothing.
struct ArgumentCase {
  const char* arguments;
  int status;
  const char* inOut;
  const char* inErr;
};

TEST_F(CommandLineTest, ArgumentsGiveUsageVersionOrAUsageError) {
  // The statuses follow one scheme: 0 for success, 1 when a file named on the command line fails,
  // 2 when the command line or the installation it names is wrong.
  const ArgumentCase cases[] = {
      {"--help", 0, "Usage: ladder [OPTION]... [COMMAND]\n", ""},
      {"--version", 0, "ladder " LADDER_VERSION "\n", ""},
      {"convert --help", 0, "Usage: ladder convert [OPTION]... [FILE]...\n", ""},
      {"verify --help", 0, "Usage: ladder verify [OPTION]... FILE.L2M...\n", ""},
      {"--frobnicate", 2, "", "Run with --help for more information."},
      {"frobnicate", 2, "", "frobnicate"},
      {"convert", 2, "", "convert needs FILE... or --all"},
      {"convert ../VIREV1/motion/MISSING.FRM", 1, "failed    1\n", "MISSING.FRM: no such file"},
      {"convert ../VIREV1/VIREV1.INI", 2, "", "neither a design"},
      {"convert --overwrite=sometimes --all", 2, "", "sometimes"},
      {"verify", 2, "", "FILE.L2M is required"},
      {"verify a.L2M b.L2M --source ../VIREV1/motion/SCENE.FRM", 2, "", "exactly one FILE.L2M"},
      {"convert --all --l2 ../VIREV1", 2, "", "no KIRO-L2 installation: "},
      {"convert --all --l1 ../NOWHERE", 2, "", "no KIRO-L1 installation: "},
      {"--l2 ../NOWHERE", 2, "", "NOWHERE/rezir2.ini does not exist"},
      {"--l2 . convert --all --dry-run", 0, "would be converted 4\n", ""},
  };
  // One copy serves all cases, since none of them may write to the installation. The comparison
  // after the loop relies on that.
  Sample sample;
  const std::string settings = contents(sample.root / "L2/rezir2.ini");
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(sample.run(c.arguments), c.status) << sample.err;
    EXPECT_TRUE(contains(sample.out, c.inOut)) << sample.out;
    EXPECT_TRUE(contains(sample.err, c.inErr)) << sample.err;
    // A usage error is one line, then the hint.
    if (c.status == 2) {
      // Counting line ends catches stray extra messages: two lines when the hint is there,
      // otherwise one.
      EXPECT_EQ(std::count(sample.err.begin(), sample.err.end(), '\n'), contains(sample.err, "Run with") ? 2 : 1);
    }
  }
  // A new copy supplies the expected files. The settings need their own comparison below because
  // l2Files leaves them out.
  EXPECT_EQ(sample.l2Files(), Sample().l2Files()) << "nothing may be written";
  EXPECT_EQ(contents(sample.root / "L2/rezir2.ini"), settings);
}

// Sample::run first removes the display and language variables from the environment, so the ones
// given here are the only language settings the program sees.
struct LanguageCase {
  const char* variables;  // the environment of the run
  bool english;
};

// The summary, a reason and a usage error of a run in each language.
struct ShownTexts {
  // The summary and the usage error are compared as whole outputs, the skipped line only as a part
  // of one.
  std::string summary;
  std::string skipped;
  std::string usageError;
};

TEST_F(CommandLineTest, TheEnvironmentChoosesEnglishAndJapaneseIsTheDefault) {
  // The C and POSIX locales count as no choice and give Japanese. LANGUAGE is a list whose first
  // entry decides: with ja:en the result is Japanese although LANG asks for English.
  const LanguageCase cases[] = {
      {"", false},
      {"LC_ALL=C", false},
      {"LANG=POSIX", false},
      {"LANGUAGE=ja:en LANG=en_US.UTF-8", false},
      {"LANGUAGE=en", true},
      {"LC_ALL=en_US.UTF-8", true},
      {"LC_MESSAGES=en", true},
      {"LANG=en_US.UTF-8", true},
  };
  for (const LanguageCase& c : cases) {
    SCOPED_TRACE(c.variables);
    // Each case needs its own copy, because the first conversion must find no targets and the
    // second must find ARM.L2P already there.
    Sample sample;
    sample.language = c.variables;
    const std::string design = (sample.root / "VIREV1/mecha/ARM.FSC").string();
    const std::string mecha = (sample.root / "L2/mecha/ARM.L2P").string();
    const ShownTexts expected =
        c.english ? ShownTexts{"converted 4\nskipped   0\nfailed    0\n",
                               "skipped " + design + ": The mecha " + mecha + " already exists.\n",
                               "ladder: convert needs FILE... or --all\nRun with --help for more information.\n"}
                  : ShownTexts{"変換済み 4\nスキップ 0\n失敗     0\n",
                               "スキップ " + design + ": メカ " + mecha + " はすでに存在します。\n",
                               "ladder: convert には FILE... か --all を指定してください\n"
                               "詳しくは --help を付けて実行してください。\n"};
    ASSERT_EQ(sample.run("convert --all"), 0) << sample.err;
    EXPECT_EQ(sample.out, expected.summary);
    // Its target now exists, so the file is skipped. That is no failure, and the status stays 0.
    ASSERT_EQ(sample.run("convert ../VIREV1/mecha/ARM.FSC"), 0) << sample.err;
    EXPECT_TRUE(contains(sample.out, expected.skipped)) << sample.out;
    EXPECT_EQ(sample.run("convert"), 2);
    EXPECT_EQ(sample.err, expected.usageError);
  }
}

struct ParseErrorCase {
  const char* arguments;
  const char* shown;  // the line after "ladder: "
};

TEST_F(CommandLineTest, TheParsersErrorsAreToldInJapanese) {
  // Messages name the long option even when the short one was typed, so -j appears as --jobs. In
  // the last case the shell that Sample::run uses expands the printf, so the program receives a
  // real escape byte, which must be shown as \x1b and not sent to the terminal.
  const ParseErrorCase cases[] = {
      {"--frobnicate", "不明なオプションか余分な引数です: --frobnicate"},
      {"convert --all --l2", "--l2: 1 個の DIR が指定されていません"},
      {"convert --all -j", "--jobs: 1 個の N が指定されていません"},
      {"convert --all=x", "--all の値 x は使えません"},
      {"convert --all --overwrite=sometimes",
       "--overwrite: sometimes は使えません ({never,always} のいずれかを指定してください)"},
      {"convert --all -j 0", "--jobs: 値 0 は 1 から 4096 の範囲にありません"},
      {"verify", "FILE.L2M を指定してください"},
      {"convert --all -q -v", "--quiet と --verbose は同時に指定できません"},
      {"convert --all --overwrite=\"$(printf 'x\\033')\"",
       "--overwrite: x\\x1b は使えません ({never,always} のいずれかを指定してください)"},
  };
  Sample sample;
  // An empty language sets no variable at all, which selects the Japanese default.
  sample.language = "";
  for (const ParseErrorCase& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(sample.run(c.arguments), 2);
    EXPECT_EQ(sample.err, "ladder: " + std::string(c.shown) + "\n詳しくは --help を付けて実行してください。\n");
  }
}

// A report with its texts taken out: the keys, the values of the keys that
// scripts read (outcome, code, kind), the flags and the number of entries.
nlohmann::json reportSkeleton(const nlohmann::json& value, const std::string& key = {}) {
  if (value.is_object()) {
    nlohmann::json skeleton = nlohmann::json::object();
    for (const auto& [name, item] : value.items()) skeleton[name] = reportSkeleton(item, name);
    return skeleton;
  }
  if (value.is_array()) {
    nlohmann::json skeleton = nlohmann::json::array();
    for (const auto& item : value) skeleton.push_back(reportSkeleton(item, key));
    return skeleton;
  }
  if (value.is_string()) return key == "outcome" || key == "code" || key == "kind" ? value : nlohmann::json("");
  // Numbers such as times and byte counts may differ between runs, so only their presence counts.
  if (value.is_number()) return 0;
  // What is left, such as true, false and null, is kept as it is.
  return value;
}

TEST_F(CommandLineTest, TheReportsKeysAndCodesAreTheSameInEveryLanguage) {
  std::vector<nlohmann::json> reports;
  std::vector<std::string> reasons;
  for (const char* language : {"", "LANGUAGE=en"}) {
    SCOPED_TRACE(language);
    Sample sample;
    sample.language = language;
    // Sets up several outcomes in one run: a motion that cannot be read, a design part that is
    // gone and, on the command line below, a motion that does not exist.
    write(sample.root / "VIREV1/motion/BAD.FRM", "no motion");
    fs::remove(sample.root / "VIREV1/mecha/BODY.SUF");
    EXPECT_EQ(sample.run("convert --all ../VIREV1/motion/GONE.FRM --report ../report.json"), 1) << sample.err;
    // The second run finds the targets of the first, which adds skipped files. It still ends with
    // 1 because BAD.FRM fails again.
    ASSERT_EQ(sample.run("convert --all --report ../again.json"), 1) << sample.err;
    // Two reports per language: indexes 0 and 1 are the default language, 2 and 3 English. The
    // comparisons below pair 0 with 2 and 1 with 3, while reasons holds one entry per language,
    // the text of the second report.
    reports.push_back(nlohmann::json::parse(contents(sample.root / "report.json")));
    reports.push_back(nlohmann::json::parse(contents(sample.root / "again.json")));
    reasons.push_back(reports.back().dump());
  }
  EXPECT_EQ(reportSkeleton(reports[0]), reportSkeleton(reports[2]));
  EXPECT_EQ(reportSkeleton(reports[1]), reportSkeleton(reports[3]));
  // Codes of several kinds, and the reasons in each run's own language.
  std::set<std::string> codes;
  for (const auto& report : {reports[0], reports[1]})
    for (const auto& file : report["files"]) codes.insert(file["code"].get<std::string>());
  EXPECT_EQ(codes,
            (std::set<std::string>{"converted", "missing-part", "missing-file", "read-failed", "skipped-existing"}));
  // The first file of the second run was skipped and has a reason, so the two languages must give
  // different texts here.
  EXPECT_NE(reports[1]["files"][0]["reason"], reports[3]["files"][0]["reason"]);
  EXPECT_TRUE(contains(reasons[0], "はすでに存在します。")) << reasons[0];
  EXPECT_TRUE(contains(reasons[1], " already exists.")) << reasons[1];
}

TEST_F(CommandLineTest, DoubleDashEndsTheOptionsBeforeANameThatStartsWithADash) {
  Sample sample;
  fs::copy_file(sample.root / "VIREV1/motion/SCENE.FRM", sample.root / "VIREV1/motion/-take2.FRM");
  // Run inside the motion folder, so the name starts with the dash itself and is read as options.
  // A path such as ../motion/-take2.FRM would not show the problem.
  EXPECT_EQ(sample.run("convert -take2.FRM", "VIREV1/motion"), 2);
  EXPECT_FALSE(fs::exists(sample.root / "L2/motion/-take2.L2M"));
  EXPECT_EQ(sample.run("convert -- -take2.FRM", "VIREV1/motion"), 0) << sample.err;
  EXPECT_TRUE(fs::exists(sample.root / "L2/motion/-take2.L2M"));
}

TEST_F(CommandLineTest, ConvertWritesWhatTheDialogWritesAndNeverTheSettings) {
  // The dialog's result on its own copy is the reference for all conversions below.
  Sample dialog;
  ASSERT_EQ(dialog.runDialogOnMotion(), 0);
  const auto expected = dialog.l2Files();
  // Without this check, a dialog that converted nothing would make the comparisons below
  // meaningless.
  ASSERT_TRUE(expected.count("motion/SCENE.L2M"));

  // The motion alone (it brings its mechas), then every file of the installation.
  for (const char* arguments : {"convert ../VIREV1/motion/SCENE.FRM", "convert --all"}) {
    SCOPED_TRACE(arguments);
    Sample line;
    const std::string settings = contents(line.root / "L2/rezir2.ini");
    const auto l1Before = filesBelow(line.root / "VIREV1");
    ASSERT_EQ(line.run(arguments), 0) << line.err;
    EXPECT_EQ(line.l2Files(), expected);
    // Compared with the bytes before the run and not with the dialog's copy, since l2Files leaves
    // this file out of the comparison above.
    EXPECT_EQ(contents(line.root / "L2/rezir2.ini"), settings);
    EXPECT_EQ(filesBelow(line.root / "VIREV1"), l1Before);
    EXPECT_TRUE(contains(line.out, "failed    0\n")) << line.out;
  }

  // The program elsewhere, the installations named.
  Sample named;
  // The program is linked into a folder that is no installation. With --l2 and --l1, given
  // relative to the working folder and in both spellings, it must do the same work; without them
  // it has nowhere to write and ends with 2.
  fs::create_directory(named.root / "tools");
  fs::create_symlink(programPath(), named.root / "tools/ladder");
  const std::string settings = contents(named.root / "L2/rezir2.ini");
  ASSERT_EQ(named.run("convert --all --l2 ../L2 --l1=../VIREV1", "tools", "tools/ladder"), 0) << named.err;
  EXPECT_EQ(named.l2Files(), expected);
  EXPECT_EQ(contents(named.root / "L2/rezir2.ini"), settings);
  EXPECT_EQ(named.run("convert --all", "tools", "tools/ladder"), 2);
  EXPECT_TRUE(contains(named.err, "no KIRO-L2 installation")) << named.err;
}

TEST_F(CommandLineTest, OnATerminalTheProgressLineRewritesItself) {
  // script comes with util-linux and may be absent, in which case the test is skipped and not
  // failed.
  if (std::system("command -v script > /dev/null 2>&1") != 0) GTEST_SKIP() << "script (util-linux) is not installed";
  Sample sample;
  // script gives the program a terminal and writes what it shows to out.txt.
  const std::string command = "cd '" + (sample.root / "L2").string() +
                              "' && script -qec 'LANGUAGE=en ./ladder convert --all' '" +
                              (sample.root / "out.txt").string() + "' < /dev/null > /dev/null 2>&1";
  // The -e option makes script return the status of the command it ran, so this also checks the
  // conversion.
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string shown = contents(sample.root / "out.txt");
  // The number of the file being converted of all, the time since the start
  // (mm:ss), the file.
  const std::size_t line = shown.find("\r\x1b[K[4/4] ");
  ASSERT_NE(line, std::string::npos) << shown;
  // The text searched for is 10 characters long. After it come five characters of time, a space at
  // index 5, and the path from index 6 up to the next carriage return.
  const std::string rest = shown.substr(line + 10);
  EXPECT_EQ(rest.find(' '), 5u) << rest;
  EXPECT_EQ(rest.substr(6, rest.find('\r') - 6), (sample.root / "VIREV1/motion/SCENE.FRM").string()) << rest;
  // The plain line per file belongs to output that is not a terminal and must not appear as well.
  EXPECT_FALSE(contains(shown, "[4/4] converted")) << shown;
  EXPECT_TRUE(contains(shown, "converted 4")) << shown;
}

TEST_F(CommandLineTest, TheOverwritePolicyKeepsOrReplacesExistingFiles) {
  Sample sample;
  ASSERT_EQ(sample.run("convert --all"), 0) << sample.err;
  const auto converted = sample.l2Files();
  const fs::path motion = sample.root / "L2/motion/SCENE.L2M";
  const fs::path mecha = sample.root / "L2/mecha/ROBO.L2P";

  struct Case {
    const char* arguments;
    bool replaced;
    const char* summary;
  };
  for (const Case& c : {Case{"convert --all", false, "skipped   4\n"}, Case{"convert --all --overwrite never", false, "skipped   4\n"},
                        Case{"convert --all --overwrite=always", true, "converted 4\n"}}) {
    SCOPED_TRACE(c.arguments);
    // Both files are spoilt again in each round, so a round cannot pass on what the one before it
    // left behind.
    write(motion, "old motion");
    write(mecha, "old mecha");
    EXPECT_EQ(sample.run(c.arguments), 0) << sample.err;
    EXPECT_TRUE(contains(sample.out, c.summary)) << sample.out;
    if (c.replaced) {
      // Replacing has to bring back every L2 file exactly, not just the two that were spoilt.
      EXPECT_EQ(sample.l2Files(), converted);
    } else {
      EXPECT_EQ(contents(motion), "old motion");
      EXPECT_EQ(contents(mecha), "old mecha");
      EXPECT_TRUE(contains(sample.out, "skipped " + (sample.root / "VIREV1/motion/SCENE.FRM").string() +
                                           ": The motion " + motion.string() + " already exists.\n"))
          << sample.out;
    }
  }

  // The motion written again, its mecha kept: the motion still refers to the kept file.
  fs::remove(motion);
  write(mecha, "old mecha");
  EXPECT_EQ(sample.run("convert ../VIREV1/motion/SCENE.FRM"), 0) << sample.err;
  // An existing mecha does not hold up the motion that needs it: the old file stays, the motion
  // counts as converted, and the summary speaks of it only in a note.
  EXPECT_EQ(contents(mecha), "old mecha");
  EXPECT_EQ(contents(motion), converted.at("motion/SCENE.L2M"));
  EXPECT_TRUE(contains(sample.out, "converted 1\n")) << sample.out;
  EXPECT_TRUE(contains(sample.out, "note " + (sample.root / "VIREV1/motion/SCENE.FRM").string() + ": The mecha " +
                                       mecha.string() + " already exists.\n"))
      << sample.out;

  // A design given alone follows the policy too.
  EXPECT_EQ(sample.run("convert ../VIREV1/mecha/ROBO.FSC --overwrite=always"), 0);
  EXPECT_EQ(contents(mecha), converted.at("mecha/ROBO.L2P"));
}

TEST_F(CommandLineTest, MissingFilesAreReportedAndNothingIsAsked) {
  struct Case {
    const char* removed;
    const char* note;
  };
  // A lost part and a lost design are handled alike: the motion is still converted, the status is
  // 0, and the loss becomes a note.
  for (const Case& c : {Case{"VIREV1/mecha/BODY.SUF", "ファイル 'BODY.SUF' が見つかりません。"},
                        Case{"VIREV1/mecha/ARM.FSC", "ファイル 'ARM.FSC' が見つかりません。"}}) {
    SCOPED_TRACE(c.removed);
    // In the default language: the notes are the dialog's own words.
    Sample sample;
    sample.language = "";
    fs::remove(sample.root / c.removed);
    EXPECT_EQ(sample.run("convert ../VIREV1/motion/SCENE.FRM --report ../report.json"), 0) << sample.err;
    EXPECT_TRUE(contains(sample.out, "注記 " + (sample.root / "VIREV1/motion/SCENE.FRM").string() + ": " + c.note))
        << sample.out;
    // Standard input is empty during run, so a question could not be answered. The dialog's
    // question must appear in neither output.
    EXPECT_FALSE(contains(sample.out + sample.err, "別のファイルを指定しますか"));
    EXPECT_TRUE(fs::exists(sample.root / "L2/motion/SCENE.L2M"));
    const auto report = nlohmann::json::parse(contents(sample.root / "report.json"));
    EXPECT_EQ(report["files"][0]["outcome"], "converted");
    // The report must hold the note alone, whereas the printed line puts a label and the source
    // path before it.
    EXPECT_EQ(report["files"][0]["notes"][0], c.note);
  }
}

TEST_F(CommandLineTest, AllConvertsDesignsFirstAndEachMechaOnceAndTheReportSaysSo) {
  Sample sample;
  ASSERT_EQ(sample.run("convert --all --report ../report.json"), 0) << sample.err;
  const auto report = nlohmann::json::parse(contents(sample.root / "report.json"));
  const std::string l1 = (sample.root / "VIREV1").string();
  const std::string l2 = (sample.root / "L2").string();
  EXPECT_EQ(report["converted"], 4);
  EXPECT_EQ(report["skipped"], 0);
  EXPECT_EQ(report["failed"], 0);
  // The motion lists only its own two files. Its mechas were converted by the entries before it
  // and are not claimed a second time.
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {l1 + "/mecha/ARM.FSC", {l2 + "/mecha/ARM.L2P", l2 + "/mecha/ARM.BMP"}},
      {l1 + "/mecha/ROBO.FSC", {l2 + "/mecha/ROBO.L2P", l2 + "/mecha/ROBO.BMP"}},
      {l1 + "/mecha/vehicles/CAR.FSC", {l2 + "/mecha/vehicles/CAR.L2P", l2 + "/mecha/vehicles/CAR.BMP"}},
      {l1 + "/motion/SCENE.FRM", {l2 + "/motion/SCENE.L2M", l2 + "/motion/SCENE.BMP"}},
  };
  // Fatal, because the loop below indexes the report by position.
  ASSERT_EQ(report["files"].size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& file = report["files"][i];
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(file["source"], expected[i].first);
    EXPECT_EQ(file["targets"].get<std::vector<std::string>>(), expected[i].second);
    EXPECT_EQ(file["outcome"], "converted");
    EXPECT_EQ(file["reason"], "");
    // The expected count is the sum of the sizes on disk of all the targets listed for this
    // source.
    long long bytes = 0;
    for (const std::string& target : expected[i].second) bytes += static_cast<long long>(fs::file_size(target));
    EXPECT_EQ(file["bytes_written"], bytes);
    EXPECT_GE(file["seconds"].get<double>(), 0.0);
  }
  // One plain progress line per file when standard error is no terminal.
  EXPECT_TRUE(contains(sample.err, "[1/4] converted " + l1 + "/mecha/ARM.FSC\n")) << sample.err;
  EXPECT_TRUE(contains(sample.err, "[4/4] converted " + l1 + "/motion/SCENE.FRM\n")) << sample.err;
}

TEST_F(CommandLineTest, ANameThatIsNoShiftJisIsConvertedAndReportedReplaced) {
  Sample sample;
  // The two bytes in the name form no Shift JIS character. The program must carry them through to
  // the target's name unchanged.
  fs::copy_file(sample.root / "VIREV1/mecha/ARM.FSC", sample.root / "VIREV1/mecha/\xff\xfe.FSC");
  ASSERT_EQ(sample.run("convert --all --report ../report.json"), 0) << sample.err;
  EXPECT_EQ(contents(sample.root / "L2/mecha/\xff\xfe.L2P"), contents(sample.root / "VIREV1/mecha/ARM.FSC"));
  const auto report = nlohmann::json::parse(contents(sample.root / "report.json"));
  ASSERT_EQ(report["files"].size(), 5u);
  // Sorted as bytes: after every ASCII name of the folder.
  EXPECT_EQ(report["files"][3]["source"], (sample.root / "VIREV1/mecha").string() + "/\uFFFD\uFFFD.FSC");
}

TEST_F(CommandLineTest, DryRunListsTheTargetsAndWritesNothing) {
  Sample sample;
  // Both trees are recorded, since a dry run must leave the source side alone as well as the
  // targets.
  const auto l1Before = filesBelow(sample.root / "VIREV1");
  const auto before = sample.l2Files();
  ASSERT_EQ(sample.run("convert --all --dry-run"), 0) << sample.err;
  EXPECT_EQ(sample.l2Files(), before);
  EXPECT_EQ(filesBelow(sample.root / "VIREV1"), l1Before);
  const std::string l2 = (sample.root / "L2").string();
  for (const char* target : {"/mecha/ARM.L2P", "/mecha/vehicles/CAR.BMP", "/motion/SCENE.L2M"})
    EXPECT_TRUE(contains(sample.out, "would write " + l2 + target + "\n")) << sample.out;
  EXPECT_TRUE(contains(sample.out, "would be converted 4\n")) << sample.out;

  // Only the motion: it would bring its three mechas.
  ASSERT_EQ(sample.run("convert --dry-run ../VIREV1/motion/SCENE.FRM"), 0) << sample.err;
  EXPECT_TRUE(contains(sample.out, "would write " + l2 + "/mecha/ROBO.L2P\n")) << sample.out;
  EXPECT_EQ(sample.l2Files(), before);
}

// Motions the writer writes in less common shapes: an object beyond the
// camera's last frame (the camera's table is shorter than the file), an object
// without a mecha and one whose mecha is missing.
std::map<std::string, std::string> motionVariants(const std::string& scene) {
  // replaced changes the first match only and reports a failure when the text is not there, so a
  // changed sample scene cannot quietly turn these variants into plain copies.
  return {
      {"SCENE", scene},
      {"LONGER", replaced(scene, "\tFrame: 10 50", "\tFrame: 10 90")},
      {"BARE", replaced(replaced(scene, "\tMechanic: vehicles\\CAR.FSC", "\tMechanic: NONE"), "\tMechanic: ARM.FSC",
                        "\tMechanic: GONE.FSC")},
  };
}

TEST_F(CommandLineTest, VerifyPassesEveryMotionTheConversionWrites) {
  Sample sample;
  const auto variants = motionVariants(contents(sample.root / "VIREV1/motion/SCENE.FRM"));
  for (const auto& [name, text] : variants) write(sample.root / "VIREV1/motion" / (name + ".FRM"), text);
  // Here --verify checks each motion as part of the conversion; the loop at the end checks the
  // same files again through the separate command. Status 0 also covers BARE, whose mecha cannot
  // be found.
  ASSERT_EQ(sample.run("convert --all --verify --report ../report.json"), 0) << sample.out << sample.err;
  const auto report = nlohmann::json::parse(contents(sample.root / "report.json"));
  for (const auto& file : report["files"]) {
    // Designs are passed over, as only motions carry the verify result that is checked here.
    if (file["kind"] != "motion") continue;
    SCOPED_TRACE(file["source"].get<std::string>());
    EXPECT_EQ(file["verify"]["passed"], true) << file["verify"]["reason"];
  }
  // The object of LONGER runs to frame 90, past the camera's last frame, and the header written
  // must cover the longer range.
  EXPECT_TRUE(contains(contents(sample.root / "L2/motion/LONGER.L2M"), "\r\nFrame: 1 90\r\n"));

  for (const auto& [name, text] : variants) {
    SCOPED_TRACE(name);
    const std::string motion = "motion/" + name + ".L2M";
    EXPECT_EQ(sample.run("verify " + motion), 0) << sample.out;
    EXPECT_EQ(sample.out, "passed " + (sample.root / "L2" / motion).string() + "\n");
    // Given the source, the command compares the motion with it as well. Each variant must match
    // the file it came from.
    EXPECT_EQ(sample.run("verify " + motion + " --source ../VIREV1/motion/" + name + ".FRM"), 0) << sample.out;
  }
}

// text without the first row of the table that opens with opening.
std::string withoutFirstRow(std::string text, const std::string& opening) {
  // A row starts with CR LF and two spaces. The erased part runs from the first such start to the
  // second: "T={\r\n  1,\r\n  2," becomes "T={\r\n  2,". The table must be in the text and be
  // followed by a second row start.
  const std::size_t row = text.find("\r\n  ", text.find(opening));
  const std::size_t next = text.find("\r\n  ", row + 1);
  EXPECT_NE(next, std::string::npos);
  return text.erase(row, next - row);
}

// text with the first number of the table that opens with opening replaced.
std::string withFirstNumberChanged(std::string text, const std::string& opening, const std::string& number = "12345") {
  // The padding before the number is skipped and kept, and the replacement ends at the next comma:
  // "   -600," with -601 gives "   -601,". The opening passed in has to include everything up to
  // that padding.
  std::size_t start = text.find(opening) + opening.size();
  while (text[start] == ' ') ++start;
  return text.replace(start, text.find(',', start) - start, number);
}

TEST_F(CommandLineTest, VerifyFailsWithTheReason) {
  Sample sample;
  ASSERT_EQ(sample.run("convert --all"), 0) << sample.err;
  const fs::path motion = sample.root / "L2/motion/SCENE.L2M";
  const std::string converted = contents(motion);
  const std::string scene = contents(sample.root / "VIREV1/motion/SCENE.FRM");
  // Sources that differ slightly from the one converted: one in its frame range, the other in a
  // single coordinate. The motion itself is intact when it is checked against them, so only the
  // comparison can fail.
  write(sample.root / "OTHER.FRM", replaced(scene, "Frame: 0 60", "Frame: 0 61"));
  write(sample.root / "MOVED.FRM", replaced(scene, "( -600 0 0 )", "( -601 0 0 )"));

  struct Case {
    const char* name;
    std::string motionBytes;
    const char* arguments;
    const char* removedMecha;
    const char* reason;
  };
  // Each case spoils one thing and expects the reason that names it. In the dropped row, 540 is no
  // multiple of 61 (61 times 8 is 488, times 9 is 549), so the shortened table cannot match its
  // frames. The cases without --source must be found from the L2 side alone.
  const Case cases[] = {
      {"truncated", converted.substr(0, converted.size() / 2), "", nullptr, "the file does not end with \"#endframe\""},
      {"last line cut", converted.substr(0, converted.size() - 2), "", nullptr, "#endframe"},
      {"a row dropped", withoutFirstRow(converted, "#init \\d1[]={"), "", nullptr,
       "object 1's motion table holds 540 numbers for 61 frames"},
      {"a number spoilt", replaced(converted, ",\r\n  ", ",\r\n  x"), "", nullptr, "something other than numbers"},
      {"mecha missing", converted, "", "L2/mecha/ARM.L2P", "cannot find the file 'ARM.L2P'"},
      {"wrong source range", converted, " --source ../OTHER.FRM", nullptr, "header line 3 differs"},
      {"wrong source path", converted, " --source ../MOVED.FRM", nullptr, "differs from the source's"},
      {"not a motion", "hello\r\n", "", nullptr, "does not begin with an L2 motion header"},
      {"a table number changed", withFirstNumberChanged(converted, "#init \\d1[]={\r\n", "-999"),
       " --source ../VIREV1/motion/SCENE.FRM", nullptr, "differs from the source's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole motion is written anew for each case, so damage does not carry over to the next.
    write(motion, c.motionBytes);
    std::string removed;
    if (c.removedMecha != nullptr) {
      // The bytes are kept and put back at the end of the round; later cases need the mecha, or
      // they would fail for the wrong reason.
      removed = contents(sample.root / c.removedMecha);
      fs::remove(sample.root / c.removedMecha);
    }
    EXPECT_EQ(sample.run(std::string("verify motion/SCENE.L2M") + c.arguments), 1);
    EXPECT_TRUE(contains(sample.out, "failed " + motion.string() + ": ")) << sample.out;
    EXPECT_TRUE(contains(sample.out, c.reason)) << sample.out;
    if (c.removedMecha != nullptr) write(sample.root / c.removedMecha, removed);
  }
  write(motion, converted);
  // The intact motion passes once more, which shows that the failures came from the changes and
  // not from something the loop left behind.
  EXPECT_EQ(sample.run("verify motion/SCENE.L2M --source ../VIREV1/motion/SCENE.FRM"), 0) << sample.out;

  // Against the source, body numbers may differ by one unit of their last
  // printed digit (another writing of the same motion), not by more.
  ASSERT_TRUE(contains(converted, "#init \\d1[]={\r\n   -600,"));
  // -601 and -599 are one unit away from -600 and pass; -602 is two away and fails.
  for (const auto& [number, status] : std::vector<std::pair<std::string, int>>{{"-601", 0}, {"-599", 0}, {"-602", 1}}) {
    SCOPED_TRACE(number);
    write(motion, withFirstNumberChanged(converted, "#init \\d1[]={\r\n", number));
    EXPECT_EQ(sample.run("verify motion/SCENE.L2M --source ../VIREV1/motion/SCENE.FRM"), status) << sample.out;
  }
}

}  // namespace
