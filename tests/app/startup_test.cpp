// Start-up: the order of its steps as the user sees it, the L1 installation
// found or asked for, the main window's placement and show command, the end
// on button 2, and the fatal-error exit.
#include "app/startup.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "app/fatalerror.h"
#include "app/ladderapp.h"
#include "platform/consolebackend.h"
#include "platform/uibackend.h"
#include "resources/resources.h"
#include "tests/app/appfixture.h"

namespace {

using platform::UiEvent;

// Runs the whole start-up through RunLadder() against a scripted user interface and a temporary
// folder tree, then judges it by the recorded events, the settings file and the state the dialog's
// run left behind. Files, answers and commands have to be in place before the call, because
// RunLadder() comes back only after the run has ended. The helpers pick the frame window out of
// the event log, so that events of the main dialog are not mistaken for the frame's. The last test
// stands apart from the fixture, since it ends its own process.
class StartupTest : public AppTest {
 protected:
  // The frame window's events: created with the application name as caption.
  const platform::TWindow* mainFrame() const {
    for (const UiEvent& event : events(UiEvent::Kind::WindowCreated)) {
      // The main dialog is created with resource id 128, the frame with 0; the caption narrows the
      // match further. The first match wins, and null means the run ended before a frame existed.
      if (event.resourceId == 0 && event.caption == kApplicationName) return event.window;
    }
    return nullptr;
  }

  // The last place the frame was moved to.
  platform::WindowRect lastPlace(const platform::TWindow* window) const {
    platform::WindowRect place;
    for (const UiEvent& event : events(UiEvent::Kind::WindowMoved)) {
      // No early exit: a later move overwrites an earlier one. A window that was never moved
      // yields the default rectangle.
      if (event.window == window) place = event.rect;
    }
    return place;
  }
};

TEST_F(StartupTest, StoredL1DirHoldingTheChooserOpensTheMainWindowWithoutAQuestion) {
  writeL1Installation("KIRO L1");
  writeSettings(temp.file("KIRO L1\\"));
  const std::string settingsBefore = temp.read("L2\\rezir2.ini");
  // Queued ahead of the run, as nothing can be sent while RunLadder() is busy.
  script.sendCommand(2);

  EXPECT_EQ(RunLadder(), 0);

  EXPECT_TRUE(script.openFileDialogs().empty()) << script.transcript();
  EXPECT_TRUE(script.messageBoxes().empty()) << script.transcript();
  // The whole file is compared, so even a rewrite that changes only the layout of the settings
  // would fail.
  EXPECT_EQ(temp.read("L2\\rezir2.ini"), settingsBefore);
  ASSERT_TRUE(dialogRun());
  EXPECT_EQ(dialogRun()->l1.L1MechaDir, temp.file("KIRO L1\\mecha\\"));
  EXPECT_EQ(dialogRun()->l1.L1MotionDir, temp.file("KIRO L1\\motion\\"));

  const platform::TWindow* frame = mainFrame();
  ASSERT_NE(frame, nullptr) << script.transcript();
  const auto history = historyOf(frame);
  // Only the presence of the icon and show events is checked, not their order; the one position
  // that matters is the last, the destruction.
  EXPECT_NE(std::find(history.begin(), history.end(), UiEvent::Kind::IconSet), history.end());
  EXPECT_NE(std::find(history.begin(), history.end(), UiEvent::Kind::WindowShown), history.end());
  EXPECT_EQ(history.back(), UiEvent::Kind::WindowDestroyed) << "button 2 closes the main window";
  for (const UiEvent& event : events(UiEvent::Kind::IconSet)) EXPECT_EQ(event.value, kApplicationIconResource);
  // The client is the main dialog.
  bool mainDialogCreated = false;
  // Accumulated with |= so that windows created after the dialog do not reset the result.
  for (const UiEvent& event : events(UiEvent::Kind::WindowCreated)) mainDialogCreated |= event.resourceId == 128;
  EXPECT_TRUE(mainDialogCreated);
  EXPECT_EQ(MainFrameWindow(), nullptr) << "nothing points at the main window once it is gone";
}

TEST_F(StartupTest, FirstRunFindsTheVirev1FolderBesideTheProgramsFolderAndStoresIt) {
  writeL1Installation("VIREV1");
  writeSettings("");
  script.sendCommand(2);

  EXPECT_EQ(RunLadder(), 0);

  EXPECT_TRUE(script.openFileDialogs().empty()) << script.transcript();
  ASSERT_TRUE(dialogRun());
  EXPECT_EQ(dialogRun()->settings.L1Dir, temp.file("VIREV1\\"));
  // The line end is part of the search: a value with anything after the folder's closing backslash
  // would not match.
  EXPECT_NE(temp.read("L2\\rezir2.ini").find("L1Dir=" + temp.file("VIREV1\\") + "\r\n"), std::string::npos)
      << temp.read("L2\\rezir2.ini");
  EXPECT_EQ(dialogRun()->l1.L1MechaDir, temp.file("VIREV1\\mecha\\"));
}

TEST_F(StartupTest, ALocatedL1DirThatCannotBeSavedIsToldOnceWithTheSystemsReason) {
  writeL1Installation("VIREV1");
  writeSettings("");
  const std::string settingsBefore = temp.read("L2\\rezir2.ini");
  // The mount makes the save fail with EROFS, the reason the message must quote below. Where
  // mounting is not possible the test is skipped, not failed.
  if (!mountReadOnly(temp.hostPath() + "/L2")) GTEST_SKIP() << "no read-only file system can be mounted here";
  script.answerMessageBox(platform::kIdOk);
  script.sendCommand(2);

  const int result = RunLadder();
  // Unmounted before the first check, because a failing ASSERT returns from the test and would
  // leave the folder mounted.
  unmountReadOnly(temp.hostPath() + "/L2");

  EXPECT_EQ(result, 0);
  ASSERT_EQ(script.messageBoxes().size(), 1u) << script.transcript();
  const UiEvent box = script.messageBoxes()[0];
  EXPECT_EQ(utf8(box.text), "設定を保存できませんでした : " + utf8(platform::errorText(EROFS)));
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.caption, kApplicationName);
  EXPECT_EQ(box.type, platform::kMbOk | platform::kMbIconExclamation);
  // The run goes on with the located folder; the file is as it was.
  ASSERT_TRUE(dialogRun());
  EXPECT_EQ(dialogRun()->settings.L1Dir, temp.file("VIREV1\\"));
  EXPECT_NE(mainFrame(), nullptr);
  EXPECT_EQ(temp.read("L2\\rezir2.ini"), settingsBefore);
}

TEST_F(StartupTest, WithoutTheChooserTheUserPointsToTheL1SettingsFile) {
  // This folder is never created, so no chooser can be found in it and the question has to be
  // asked.
  writeSettings(temp.file("old\\"));
  writeL1Installation("new place");
  script.answerOpenFile(temp.file("new place\\VIREV1.INI"));
  script.sendCommand(2);

  EXPECT_EQ(RunLadder(), 0);

  ASSERT_EQ(script.openFileDialogs().size(), 1u);
  const UiEvent dialog = script.openFileDialogs()[0];
  // The question comes before any window exists, so there is nothing to own the dialog.
  EXPECT_EQ(dialog.owner, nullptr);
  EXPECT_EQ(dialog.openFile.InitialDir, temp.file("old\\"));
  EXPECT_EQ(dialog.openFile.FileName, "VIREV1.INI");
  EXPECT_EQ(utf8(dialog.openFile.Title), "VIREV1のインストール先にある VIREV1.INI を指定してください");
  ASSERT_TRUE(dialogRun());
  // The folder is taken from the chosen file with its closing backslash kept: "new
  // place\VIREV1.INI" gives "new place\".
  EXPECT_EQ(dialogRun()->settings.L1Dir, temp.file("new place\\"));
  EXPECT_NE(mainFrame(), nullptr);
}

TEST_F(StartupTest, CancellingTheL1QuestionEndsQuietlyBeforeAnyWindow) {
  writeSettings("");
  const std::string settingsBefore = temp.read("L2\\rezir2.ini");
  // No command 2 is queued here: the run has to end before there is a window to receive one.
  script.cancelOpenFile();

  EXPECT_EQ(RunLadder(), kExitStartupCancelled);

  EXPECT_EQ(script.openFileDialogs().size(), 1u);
  EXPECT_TRUE(events(UiEvent::Kind::WindowCreated).empty()) << script.transcript();
  EXPECT_TRUE(script.messageBoxes().empty()) << script.transcript();
  EXPECT_EQ(temp.read("L2\\rezir2.ini"), settingsBefore);
}

TEST_F(StartupTest, MainWindowIsCentredForFiveHundredByFourHundredAndNeverOffTheScreen) {
  struct Case {
    platform::ScreenSize screen;
    int x;
    int y;
  };
  // Expected is (width - 500) / 2 and (height - 400) / 2, with negative results raised to 0. For
  // 1024 x 768 that is 524 / 2 = 262 and 368 / 2 = 184; for 300 x 1000 it is -100, hence 0, and
  // 600 / 2 = 300.
  const Case cases[] = {
      {{1024, 768}, 262, 184},
      {{1001, 801}, 250, 200},  // halves truncated
      {{499, 399}, 0, 0},       // (499 - 500) / 2 truncates to 0
      {{300, 1000}, 0, 300},    // narrower than 500
      {{800, 200}, 150, 0},     // lower than 400
  };
  for (const Case& c : cases) {
    const platform::WindowRect place = MainWindowPlacement(c.screen);
    EXPECT_EQ(place.x, c.x) << c.screen.width << "x" << c.screen.height;
    EXPECT_EQ(place.y, c.y) << c.screen.width << "x" << c.screen.height;
  }

  // The placement is what the running program uses.
  writeL1Installation("VIREV1");
  writeSettings("");
  // Smaller than 500 x 400 in both directions, so both coordinates must come out as 0.
  script.setScreenSize({320, 240});
  script.sendCommand(2);
  EXPECT_EQ(RunLadder(), 0);
  const platform::WindowRect place = lastPlace(mainFrame());
  EXPECT_EQ(place.x, 0);
  EXPECT_EQ(place.y, 0);
  EXPECT_GT(place.width, 0) << "the frame is shrunk around its client";
}

TEST_F(StartupTest, StartupShowRequestIsUsedForTheMainWindow) {
  writeL1Installation("VIREV1");
  writeSettings("");
  for (std::optional<int> request : {std::optional<int>(), std::optional<int>(platform::kSwShowMaximized)}) {
    // Without the reset, mainFrame() would return the first round's frame, as it takes the first
    // match in the log.
    script.reset();
    startFreshProcess();
    useProgramFolder();
    script.setStartupShowCommand(request);
    script.sendCommand(2);
    ASSERT_EQ(RunLadder(), 0);
    const platform::TWindow* frame = mainFrame();
    // Stays -1 if the frame is never shown, which equals neither expected show command; otherwise
    // the last show event counts.
    int shownWith = -1;
    for (const UiEvent& event : events(UiEvent::Kind::WindowShown)) {
      if (event.window == frame) shownWith = event.value;
    }
    EXPECT_EQ(shownWith, request.value_or(platform::kSwShowNormal));
  }
}

TEST_F(StartupTest, ButtonTwoEndsTheProgramAfterAnUnknownCommand) {
  writeL1Installation("VIREV1");
  writeSettings("");
  // A command nobody handles is passed over.
  script.sendCommand(4711);
  script.sendCommand(2);

  EXPECT_EQ(RunLadder(), 0);
  EXPECT_TRUE(script.messageBoxes().empty());
  // The destruction at the end proves that command 2 was still taken after the unknown one.
  EXPECT_EQ(historyOf(mainFrame()).back(), UiEvent::Kind::WindowDestroyed);
}

TEST_F(StartupTest, SearchPathsAskThroughTheL2ChooserAndTheMainWindow) {
  LadderPathUserInterface paths;
  EXPECT_EQ(paths.mainWindow(), nullptr);
  EXPECT_EQ(paths.applicationName(), kApplicationName);

  // No REZIR2.EXE in ExecDir of the dialog's run: the standard dialog
  // answers, with the request as given.
  ToolsetSettings settings;
  settings.ExecDir = temp.file("bin\\");
  settings.TempDir = temp.path();
  // Publishes a run by hand, so that the chooser finds its ExecDir without a start-up.
  startRun(std::move(settings), {});
  script.answerOpenFile("C:\\NEW\\ARM.L2P");
  std::string chosen;
  EXPECT_EQ(paths.chooseFileL2({.flags = 0x1000,
                                 .filter = "mecha(*.l2p)|*.l2p|",
                                 .initialDirectory = "C:\\L2\\",
                                 .extension = "L2P",
                                 .prompt = "replace it"},
                                chosen),
            1);
  EXPECT_EQ(chosen, "C:\\NEW\\ARM.L2P");
  const UiEvent dialog = script.openFileDialogs().at(0);
  EXPECT_EQ(dialog.openFile.Flags, 0x1000u);
  EXPECT_EQ(dialog.openFile.InitialDir, "C:\\L2\\");
  EXPECT_EQ(dialog.openFile.DefExt, "L2P");
  EXPECT_EQ(dialog.openFile.Title, "replace it");

  // Given to the dialog's run, which is published for the run only.
  writeL1Installation("VIREV1");
  writeSettings("");
  script.sendCommand(2);
  EXPECT_EQ(RunLadder(), 0);
  ASSERT_TRUE(dialogRun());
  EXPECT_TRUE(dialogRun()->asks);
  // The pointer to the run must be cleared when RunLadder() returns; dialogRun() above is what the
  // fixture kept of it.
  EXPECT_EQ(appState().conversion, nullptr);
}

// The statement runs in a child process, so neither the exit nor the backend pointing at a local
// console reaches the other tests. The console writes to std::cerr because the pattern is matched
// against standard error alone, and its input holds two answers, one for each "[Ladder]" message
// expected.
TEST(FatalErrorDeathTest, MessageGoesToBothStreamsThroughTheRoutingThenExitStatusOne) {
  EXPECT_EXIT(
      {
        std::istringstream answers("o\no\n");
        platform::ConsoleBackend console(answers, std::cerr);
        platform::setUiBackend(&console);
        FatalError("pool lost");
      },
      testing::ExitedWithCode(1), "\\[Ladder\\]\npool lost.*\\[Ladder\\]\n\n\apool lost\n\n");
}

}  // namespace
