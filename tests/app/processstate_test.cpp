// The test support's reset of the process-wide state: every piece a case can
// leave behind is back as a fresh run has it. The rest of a run's state is
// its own: two runs share none of it.
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/appstate.h"
#include "app/conversioncontext.h"
#include "app/conversionprompts.h"
#include "app/mechaconversion.h"
#include "config/l1installation.h"
#include "config/settings.h"
#include "mecha/mechanic.h"
#include "mecha/modelmemory.h"
#include "mecha/suffile.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/resource.h"
#include "platform/uibackend.h"
#include "resources/resources.h"
#include "tests/support/scriptbackend.h"
#include "tests/support/scriptedui.h"
#include "text/path.h"

namespace {

// Checks that conversions in one process do not leak state into each other. The first test sets
// every process-wide setting it knows to something unusual, calls the reset and looks at each
// again. The second builds two contexts with their own settings, path interfaces and prompts and
// uses them in turn, so that anything shared would show up in the other. The small classes here
// answer without showing anything, and their addresses also serve to tell whose object a context
// holds.
class NoUserInterface : public PathUserInterface {
 public:
  platform::TWindow* mainWindow() override { return nullptr; }
  std::string applicationName() override { return ""; }
  int chooseFileL2(const platform::ChooserRequest&, std::string&) override { return 2; }
};

// Prompts that answer Yes and note what they were told.
class NotingPrompts : public ConversionPrompts {
 public:
  // Yes lets the conversion go on over an existing file. The target is stored as a string of its
  // own, because the view need not outlive the call.
  int askOverwrite(ConvertedFile, std::string_view target, const std::string&) override {
    asked.emplace_back(target);
    return platform::kIdYes;
  }
  void reportFailure(const std::string& text) override { failures.push_back(text); }
  void written(ConvertedFile, std::string_view target) override { writtenFiles.emplace_back(target); }

  // Three separate lists, so that a test can tell a question from a failure and from a finished
  // file, and can see that a run received none of them.
  std::vector<std::string> asked;
  std::vector<std::string> failures;
  std::vector<std::string> writtenFiles;
};

TEST(ProcessStateTest, EveryProcessWideStateIsBackAsAFreshRunHasIt) {
  TemporaryFolder temp;
  // The process-wide pointers set below refer to these locals. The reset has to clear them before
  // the test ends, or they would point to objects that no longer exist.
  platform::ScriptBackend script;
  NoUserInterface paths;
  NotingPrompts prompts;
  platform::TFrameWindow frame(nullptr, "main", nullptr);
  ConversionContext run(ToolsetSettings(), L1Installation(), prompts, &paths);

  platform::setUiBackend(&script);
  platform::setProgramResources(&ladderResources());
  platform::setProgramPath(temp.file("L2\\ladder"));
  platform::setExitStatusQueryable(false);
  // Plans a fault for the first write. It is never used up before the reset, so the write at the
  // end of the test would meet it if the plan survived.
  platform::failWriteAt(1);
  appState().MainFrameWindow = &frame;
  appState().DialogOwner = &frame;
  appState().conversion = &run;

  resetProcessState();

  // Compared by address: it is enough that the scripted backend is no longer the one in use.
  EXPECT_NE(&platform::uiBackend(), &script);
  EXPECT_EQ(platform::programResources(), nullptr);
  EXPECT_EQ(platform::programPath(), "");
  EXPECT_TRUE(platform::Process().exitStatusQueryable());
  EXPECT_EQ(appState().MainFrameWindow, nullptr);
  EXPECT_EQ(appState().DialogOwner, nullptr);
  EXPECT_EQ(appState().conversion, nullptr);
  // The write-fault plan is off: the next write goes through.
  platform::TextWriter writer(temp.file("after.txt"));
  writer.print("x");
  EXPECT_TRUE(writer.commit());
}

TEST(ProcessStateTest, TwoRunsShareNoSettingsCachesBudgetOrPrompts) {
  TemporaryFolder temp;
  ToolsetSettings firstSettings;
  firstSettings.MechaDir = temp.file("first\\mecha\\");
  ToolsetSettings secondSettings;
  secondSettings.MechaDir = temp.file("second\\mecha\\");
  L1Installation l1;
  l1.L1MechaDir = temp.file("L1\\mecha\\");
  NoUserInterface firstPaths;
  NoUserInterface secondPaths;
  NotingPrompts firstPrompts;
  NotingPrompts secondPrompts;
  ConversionContext first(firstSettings, l1, firstPrompts, &firstPaths);
  ConversionContext second(secondSettings, l1, secondPrompts, &secondPaths);

  // Each run's search paths carry its own settings and questions, and its
  // targets go below its own folders.
  EXPECT_EQ(first.searchPath().settings().MechaDir, firstSettings.MechaDir);
  EXPECT_EQ(second.searchPath().settings().MechaDir, secondSettings.MechaDir);
  EXPECT_EQ(first.l1SearchPath().questions(), &firstPaths);
  EXPECT_EQ(second.l1SearchPath().questions(), &secondPaths);
  // The target keeps the source's name below the run's own mecha folder and takes a new ending, so
  // one source gives first\mecha\M.L2P for one run and second\mecha\M.L2P for the other.
  const std::string source = l1.L1MechaDir + "M.FSC";
  EXPECT_EQ(MechaTargetPath(first, source), firstSettings.MechaDir + "M.L2P");
  EXPECT_EQ(MechaTargetPath(second, source), secondSettings.MechaDir + "M.L2P");

  // A file one run has read is read afresh by the other, which sees it as
  // it is now; the first keeps its reading.
  temp.write("L1\\mecha\\K.SUF", "obj suf k {\n  prim poly ( 0 0 0  1 0 0  0 1 0 )\n}\n");
  temp.write("L1\\mecha\\M.FSC", "/* m\r\nv (:\r\n:)*/\r\n#func m( pose[], p )\r\n{\r\n}\r\n");
  // The returned pointer is kept, to show later that the first run still answers with this very
  // object after the file has changed.
  const SufFile* firstShapes = first.models().shapes.fetch(l1.L1MechaDir + "K.SUF");
  ASSERT_NE(firstShapes, nullptr);
  const Ref<Mechanic> firstMecha = loadMecha("M.FSC", first.l1SearchPath(), first.models());
  ASSERT_TRUE(firstMecha);
  // Both caches of the second run must still be empty although the first has already read a shape
  // file and a mecha.
  EXPECT_EQ(second.models().shapes.size(), 0u);
  EXPECT_EQ(second.models().mechas.size(), 0u);
  temp.write("L1\\mecha\\K.SUF",
             "obj suf k {\n  prim poly ( 0 0 0  1 0 0  0 1 0 )\n}\nobj suf j {\n  prim poly ( 0 0 0  1 0 0  0 1 0 )\n}\n");
  const SufFile* secondShapes = second.models().shapes.fetch(l1.L1MechaDir + "K.SUF");
  ASSERT_NE(secondShapes, nullptr);
  // The file now holds the objects k and j. The second run reads it for the first time and sees
  // two, while the first run gives back its old pointer with one.
  EXPECT_EQ(secondShapes->objects().size(), 2u);
  EXPECT_EQ(first.models().shapes.fetch(l1.L1MechaDir + "K.SUF"), firstShapes);
  EXPECT_EQ(firstShapes->objects().size(), 1u);
  const Ref<Mechanic> secondMecha = loadMecha("M.FSC", second.l1SearchPath(), second.models());
  ASSERT_TRUE(secondMecha);
  EXPECT_NE(secondMecha.get(), firstMecha.get());
  // Loading again in the same run gives the same object and the cache stays at one entry; between
  // the runs the objects differ although the file is the same.
  EXPECT_EQ(loadMecha("M.FSC", first.l1SearchPath(), first.models()).get(), firstMecha.get());
  EXPECT_EQ(first.models().mechas.size(), 1u);
  EXPECT_EQ(second.models().mechas.size(), 1u);

  // One run's budget refused; the other's is untouched.
  const long long secondUsed = second.models().memory.used();
  first.models().memory.setLimit(100);
  {
    ModelMemoryScope budget(first.models().memory);
    // With a limit of 100 the first 60 fit, and the next would make 120 and are refused. The
    // refusal is still on record after the scope has closed.
    ASSERT_TRUE(first.models().memory.take(60));
    ASSERT_FALSE(first.models().memory.take(60));
  }
  EXPECT_TRUE(first.models().memory.refused());
  EXPECT_EQ(second.models().memory.limit(), kMaxModelBytes);
  EXPECT_EQ(second.models().memory.used(), secondUsed);
  EXPECT_FALSE(second.models().memory.refused());
  EXPECT_TRUE(loadMecha("M.FSC", second.l1SearchPath(), second.models()));

  // A copy tells its own run's prompts and nobody else's.
  temp.write("first\\mecha\\M.L2P", "earlier");
  // M.L2P already exists in the first run's folder, so the copy has to ask. The Yes from its
  // prompts lets it write, and the same path is then noted as written.
  EXPECT_EQ(CopyMechaFile(first, MechaTargetPath(first, source), source).result, ConversionResult::kWritten);
  EXPECT_EQ(firstPrompts.asked, std::vector<std::string>{firstSettings.MechaDir + "M.L2P"});
  EXPECT_EQ(firstPrompts.writtenFiles, std::vector<std::string>{firstSettings.MechaDir + "M.L2P"});
  // This target lies outside the second run's folders. The copy is refused with one reported
  // failure, before any question is asked and without a file being noted as written.
  EXPECT_EQ(CopyMechaFile(second, temp.file("outside\\M.L2P"), source).result, ConversionResult::kRefused);
  EXPECT_EQ(secondPrompts.failures.size(), 1u);
  EXPECT_TRUE(secondPrompts.asked.empty());
  EXPECT_TRUE(secondPrompts.writtenFiles.empty());
  EXPECT_TRUE(firstPrompts.failures.empty());
}

}  // namespace
