// The test support's reset of the process-wide state: every piece a case can
// leave behind is back as a fresh run has it.
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

#include "app/appstate.h"
#include "config/l1installation.h"
#include "config/settings.h"
#include "mecha/mechanic.h"
#include "mecha/modelmemory.h"
#include "mecha/suffile.h"
#include "motionfile/motionwriter.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/resource.h"
#include "platform/uibackend.h"
#include "resources/resources.h"
#include "tests/support/scriptbackend.h"
#include "tests/support/scriptedui.h"
#include "text/path.h"

namespace {

class NoUserInterface : public PathUserInterface {
 public:
  platform::TWindow* mainWindow() override { return nullptr; }
  std::string applicationName() override { return ""; }
  int chooseFileL2(const platform::ChooserRequest&, std::string&) override { return 2; }
};

TEST(ProcessStateTest, EveryProcessWideStateIsBackAsAFreshRunHasIt) {
  TemporaryFolder temp;
  platform::ScriptBackend script;
  NoUserInterface paths;
  platform::TFrameWindow frame(nullptr, "main", nullptr);

  platform::setUiBackend(&script);
  platform::setProgramResources(&ladderResources());
  platform::setProgramPath(temp.file("L2\\ladder"));
  platform::setExitStatusQueryable(false);
  platform::failWriteAt(1);
  setPathUserInterface(&paths);
  appState().MainFrameWindow = &frame;
  appState().DialogOwner = &frame;
  toolsetSettings().MechaDir = temp.file("mecha\\");
  toolsetSettings().TempDir = temp.file("temp\\");
  l1Installation().L1MechaDir = temp.file("L1\\mecha\\");
  LastWriteError() = "failed";
  temp.write("K.SUF", "obj suf k {\n  prim poly ( 0 0 0  1 0 0  0 1 0 )\n}\n");
  ASSERT_NE(shapeCache().fetch(temp.file("K.SUF")), nullptr);
  temp.write("M.FSC", "/* m\r\nv (:\r\n:)*/\r\n#func m( pose[], p )\r\n{\r\n}\r\n");
  Path search;
  search.append(temp.path());
  ASSERT_TRUE(loadMecha("M.FSC", search));
  ASSERT_EQ(mechaCache().size(), 1u);
  modelMemory().setLimit(100);
  {
    ModelMemoryScope budget;
    ASSERT_TRUE(modelMemory().take(60));
    ASSERT_FALSE(modelMemory().take(60));
  }
  ASSERT_TRUE(modelMemory().refused());

  resetProcessState();

  EXPECT_NE(&platform::uiBackend(), &script);
  EXPECT_EQ(platform::programResources(), nullptr);
  EXPECT_EQ(platform::programPath(), "");
  EXPECT_TRUE(platform::Process().exitStatusQueryable());
  EXPECT_EQ(pathUserInterface(), nullptr);
  EXPECT_EQ(appState().MainFrameWindow, nullptr);
  EXPECT_EQ(appState().DialogOwner, nullptr);
  EXPECT_EQ(toolsetSettings().MechaDir, ToolsetSettings().MechaDir);
  EXPECT_EQ(toolsetSettings().TempDir, ToolsetSettings().TempDir);
  EXPECT_EQ(l1Installation().L1MechaDir, "");
  EXPECT_EQ(LastWriteError(), "");
  EXPECT_EQ(shapeCache().size(), 0u);
  EXPECT_EQ(mechaCache().size(), 0u);
  EXPECT_EQ(modelMemory().limit(), kMaxModelBytes);
  EXPECT_EQ(modelMemory().used(), 0);
  EXPECT_FALSE(modelMemory().refused());
  // The write-fault plan is off: the next write goes through.
  platform::TextWriter writer(temp.file("after.txt"));
  writer.print("x");
  EXPECT_TRUE(writer.commit());
}

}  // namespace
