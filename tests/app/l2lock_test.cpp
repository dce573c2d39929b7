// Two runs on one L2 installation: a conversion holds the installation's lock
// and another is refused at once (the command line) or told in a box (the
// dialog); and with `never`, a file another program makes after the run found
// it missing is kept, never replaced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/conversioncontext.h"
#include "app/conversionprompts.h"
#include "app/mechaconversion.h"
#include "app/motionconversion.h"
#include "app/progress.h"
#include "platform/folderlock.h"
#include "platform/hostpath.h"
#include "platform/sjis.h"
#include "platform/ui.h"
#include "tests/app/appfixture.h"
#include "tests/app/clisample.h"
#include "tests/support/builtprogram.h"
#include "tests/support/sourcetree.h"

namespace {

namespace fs = std::filesystem;
using namespace clitest;

// The first words of this process's command line, as another run names it.
std::string ownProgram() {
  // The kernel separates the arguments in this file with NUL bytes, so the text up to the first
  // NUL is the program's name as it was started. Without a NUL, find gives npos and substr keeps
  // the whole text.
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return text.substr(0, text.find('\0'));
}

// The names directly in a folder.
std::set<std::string> entriesOf(const fs::path& folder) {
  // A set makes the comparison independent of the order in which the folder is read. The iterator
  // does not descend, so a file added inside a subfolder goes unnoticed here.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// This test process plays the other run: it holds the lock itself while the sample runs the
// program, which is why the messages are expected to carry this process's number and command line.
class L2LockTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps GoogleTest from running the test body, so a program that was
  // not built is reported as such and not as a series of wrong exit codes.
  void SetUp() override { ASSERT_TRUE(fs::exists(programPath())) << "the program is not built: " << programPath(); }

  // Takes the sample's L2 lock in this process, as another run would hold it.
  static void hold(platform::FolderLock& lock, const Sample& sample) {
    // The caller owns the lock object, so it outlives this call. ASSERT_EQ needs a function
    // returning void, and its failure leaves hold only, not the test that called it.
    ASSERT_EQ(lock.tryAcquire(platform::fromHostPath((sample.root / "L2").string())),
              platform::FolderLock::Result::kHeld);
  }
};

TEST_F(L2LockTest, ASecondConversionIsRefusedAtOnceNamingTheRunThatHoldsTheLock) {
  Sample sample;
  // One snapshot serves all the argument lists below, so a file changed by one refused run would
  // fail the later rounds too.
  const auto before = sample.l2Files();
  platform::FolderLock other;
  hold(other, sample);
  for (const char* arguments : {"convert --all", "convert --overwrite=always ../VIREV1/motion/SCENE.FRM",
                                "convert --all --verify --report report.json"}) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(sample.run(arguments), 2);
    // With this test running as process 4242, the text looked for contains "(process 4242: "
    // followed by what ownProgram read. Only a part of the error output is compared, so text
    // around it may change.
    EXPECT_TRUE(contains(sample.err, "ladder: another conversion is running on the KIRO-L2 installation " +
                                         (sample.root / "L2").string() + "/ (process " + std::to_string(::getpid()) +
                                         ": " + ownProgram()))
        << sample.err;
    EXPECT_EQ(sample.out, "");
    EXPECT_EQ(sample.l2Files(), before);
  }
}

TEST_F(L2LockTest, WhatWritesNothingTakesNoLock) {
  Sample sample;
  // This has to come before the lock is taken: it is a conversion and would be refused like those
  // above, and the verify runs need the SCENE.L2M it makes.
  ASSERT_EQ(sample.run("convert ../VIREV1/motion/SCENE.FRM"), 0) << sample.err;
  const auto converted = sample.l2Files();
  platform::FolderLock other;
  hold(other, sample);
  // Exit code 0 while the lock is held is the point of these three runs; a run that tried to take
  // the lock would end with 2, as in the test before.
  EXPECT_EQ(sample.run("convert --all --dry-run"), 0) << sample.err;
  EXPECT_EQ(sample.run("verify motion/SCENE.L2M"), 0) << sample.err;
  EXPECT_EQ(sample.run("verify motion/SCENE.L2M --source ../VIREV1/motion/SCENE.FRM"), 0) << sample.err;
  EXPECT_EQ(sample.l2Files(), converted);
}

TEST_F(L2LockTest, TheLockIsFreeOnceARunEndsAndLeavesNothingBehind) {
  Sample sample;
  const std::set<std::string> topLevel = entriesOf(sample.root / "L2");
  ASSERT_EQ(sample.run("convert --all"), 0) << sample.err;
  // Compared before this process takes the lock below, so nothing that taking it may put in the
  // folder can be mistaken for something the run left. Converted files land in subfolders and do
  // not show in this listing.
  EXPECT_EQ(entriesOf(sample.root / "L2"), topLevel);
  // Done: the next run, or this process, takes it at once.
  platform::FolderLock next;
  hold(next, sample);
}

TEST_F(L2LockTest, TheDialogSaysAnotherConversionIsRunningAndConvertsNothing) {
  Sample sample;
  const auto before = sample.l2Files();
  platform::FolderLock other;
  hold(other, sample);
  // The dialog ends with 0 although it converted nothing, so the exit code cannot tell a refusal;
  // the captured screen text and the unchanged files do.
  ASSERT_EQ(sample.runDialogOnMotion(), 0);
  const std::string screen = contents(sample.root / "out.txt");
  EXPECT_TRUE(
      contains(screen, "別のコンバートが実行中です (プロセス " + std::to_string(::getpid()) + ": " + ownProgram()))
      << screen;
  EXPECT_EQ(sample.l2Files(), before);

  // Once the other run is done, the same choice converts.
  other.release();
  ASSERT_EQ(sample.runDialogOnMotion(), 0);
  // The refused dialog also returned 0, so only the new file proves that this one converted.
  EXPECT_TRUE(sample.l2Files().count("motion/SCENE.L2M"));
}

// What a run that keeps every existing file is told.
class KeepingPrompts : public ConversionPrompts {
 public:
  // The question is recorded so that a test can show it was not asked. Should it come all the
  // same, the answer No leaves the existing file alone.
  int askOverwrite(ConvertedFile, std::string_view target, const std::string&) override {
    asked.emplace_back(target);
    return platform::kIdNo;
  }
  void reportFailure(const std::string& text) override { failures.push_back(text); }
  void written(ConvertedFile, std::string_view target) override { writtenTargets.emplace_back(target); }
  // With true here, the tests below expect a target that already exists to be reported through
  // keptExisting and askOverwrite not to be called.
  bool keepsEveryExistingFile() const override { return true; }
  // The view is copied into a string, since the text behind it need not outlive the call.
  void keptExisting(ConvertedFile, std::string_view target) override { kept.emplace_back(target); }

  std::vector<std::string> asked, failures, writtenTargets, kept;
};

// The sample L1 installation in temp\VIREV1 and the program in temp\L2.
class KeepExistingTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    fs::copy(sourceTree() / "examples", temp.hostPath(), fs::copy_options::recursive);
    writeSettings("");
    ToolsetSettings settings = LoadToolsetSettings();
    L1Installation l1;
    ASSERT_TRUE(LocateL1Installation(settings, l1));
    // settings and l1 are moved from here and must not be read afterwards. The context is given
    // the prompts member, which the tests later empty by assignment, so it remains the same object
    // throughout.
    keeping.emplace(std::move(settings), std::move(l1), prompts, nullptr);
    ASSERT_TRUE(OpenProgressDialog());
  }
  void TearDown() override {
    CloseProgressDialog();
    keeping.reset();
    AppTest::TearDown();
  }

  KeepingPrompts prompts;
  // Optional because the context can only be built once SetUp has laid out the files and found the
  // L1 installation. Declared after prompts, it is destroyed before it.
  std::optional<ConversionContext> keeping;
};

TEST_F(KeepExistingTest, ADesignMadeMeanwhileIsKeptWithItsThumbnail) {
  // The round without the other run's files is the control: it shows that the same two calls do
  // write the design when nothing gets in between.
  for (bool appears : {false, true}) {
    SCOPED_TRACE(appears);
    // Each round must start without a target, or preparing would already meet the file of the
    // round before.
    fs::remove_all(temp.hostPath() + "/L2/mecha");
    prompts = {};
    const std::string source = temp.file("VIREV1\\mecha\\ARM.FSC");
    const std::string target = MechaTargetPath(*keeping, source);
    // No value means that preparing has not settled the outcome and the copy may go on. Preparing
    // and finishing are called separately so that the test can act between them.
    ASSERT_FALSE(PrepareMechaCopy(*keeping, target, source).has_value());
    // The target appears after preparing found it missing, so only a check made while finishing
    // can still notice it.
    if (appears) {
      temp.write("L2\\mecha\\ARM.L2P", "another run's");
      temp.write("L2\\mecha\\ARM.BMP", "another run's thumbnail");
    }
    const ConversionOutcome outcome = FinishMechaCopy(*keeping, prompts, target, source);
    EXPECT_EQ(outcome.result, appears ? ConversionResult::kKept : ConversionResult::kWritten);
    EXPECT_EQ(temp.read("L2\\mecha\\ARM.L2P"), appears ? "another run's" : temp.read("VIREV1\\mecha\\ARM.FSC"));
    // Design and thumbnail go together: when the design is kept, its BMP must not be replaced by
    // the one from L1 either.
    EXPECT_EQ(temp.read("L2\\mecha\\ARM.BMP"),
              appears ? "another run's thumbnail" : temp.read("VIREV1\\mecha\\ARM.BMP"));
    EXPECT_EQ(prompts.kept, appears ? std::vector<std::string>{target} : std::vector<std::string>{});
    EXPECT_EQ(prompts.writtenTargets, appears ? std::vector<std::string>{} : std::vector<std::string>{target});
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_TRUE(prompts.failures.empty());
    // The exact set also shows that neither round leaves a temporary file behind.
    EXPECT_EQ(entriesOf(temp.hostPath() + "/L2/mecha"), (std::set<std::string>{"ARM.BMP", "ARM.L2P"}));
  }
}

TEST_F(KeepExistingTest, AMotionMadeMeanwhileIsKeptWithItsThumbnail) {
  for (bool appears : {false, true}) {
    SCOPED_TRACE(appears);
    fs::remove_all(temp.hostPath() + "/L2/motion");
    prompts = {};
    const std::string source = temp.file("VIREV1\\motion\\SCENE.FRM");
    const std::string target = MotionTargetPath(*keeping, source);
    PreparedMotion prepared = PrepareMotionConversion(*keeping, target, source);
    // The text after the assertion is evaluated only when it fails, that is, when outcome holds a
    // value, so reading the reason never touches an empty optional.
    ASSERT_FALSE(prepared.outcome.has_value()) << platform::toUtf8(prepared.outcome->reason);
    if (appears) {
      temp.write("L2\\motion\\SCENE.L2M", "another run's");
      temp.write("L2\\motion\\SCENE.BMP", "another run's thumbnail");
    }
    const ConversionOutcome outcome =
        FinishMotionConversion(keeping->conversion(), keeping->writing(), prompts, prepared);
    EXPECT_EQ(outcome.result, appears ? ConversionResult::kKept : ConversionResult::kWritten);
    const std::string written = temp.read("L2\\motion\\SCENE.L2M");
    if (appears) {
      EXPECT_EQ(written, "another run's");
    } else {
      // A design is copied byte for byte, but a motion is converted, so there is no source file to
      // compare with; the size only shows that more than a stub was written.
      EXPECT_GT(written.size(), 100u);
      EXPECT_EQ(prompts.writtenTargets.back(), target);
    }
    EXPECT_EQ(temp.read("L2\\motion\\SCENE.BMP"),
              appears ? "another run's thumbnail" : temp.read("VIREV1\\motion\\SCENE.BMP"));
    EXPECT_EQ(prompts.kept, appears ? std::vector<std::string>{target} : std::vector<std::string>{});
    EXPECT_TRUE(prompts.failures.empty());
    EXPECT_EQ(entriesOf(temp.hostPath() + "/L2/motion"), (std::set<std::string>{"SCENE.BMP", "SCENE.L2M"}));
  }
}

}  // namespace
