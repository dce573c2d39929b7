// The window classes driven through the script backend: the application's run,
// command routing, modal and modeless dialogs, static texts, message boxes,
// the open-file dialog, and the script backend's own rules.
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resource.h"
#include "platform/sjis.h"
#include "platform/translation.h"
#include "resources/resources.h"
#include "tests/support/scriptbackend.h"
#include "tests/support/scriptedui.h"

namespace {

using platform::kIdCancel;
using platform::kIdNo;
using platform::kIdOk;
using platform::kIdYes;
using platform::ScriptError;
using platform::UiEvent;

// Points at the fixture's commands vector from UiTest::SetUp until TearDown. The handlers push
// through it unchecked, so commands 101, 102 and 2009 may be routed only while a UiTest is
// running.
std::vector<int>* handled = nullptr;  // where the test windows note their commands

// The client of the test frame. It is built without a parent and gets the frame as its parent when
// it is handed to one, which is what lets commands it does not know travel upwards.
class MainDialog : public platform::TDialog {
 public:
  MainDialog() : TDialog(nullptr, kMainDialogResource) {}
  bool Find(int commandId) override {
    // Built on the first call and shared by all instances, which works because it holds member
    // pointers and dispatch is given the object. The base class is asked only for commands the
    // table does not handle, and Cancel still closes the dialog through it.
    static const platform::ResponseTable<MainDialog> table{{101, &MainDialog::CmFirst}, {102, &MainDialog::CmSecond}};
    return table.dispatch(*this, commandId) || TDialog::Find(commandId);
  }
  void CmFirst() { handled->push_back(101); }
  void CmSecond() { handled->push_back(102); }
};

// The last stop for a command: 2009 has no entry in MainDialog, so it is handled here only if the
// routing passes it on from the client.
class TestApp : public platform::TApplication {
 public:
  TestApp() : TApplication("Test App") {}
  bool Find(int commandId) override {
    static const platform::ResponseTable<TestApp> table{{2009, &TestApp::CmAbout}};
    return table.dispatch(*this, commandId) || TApplication::Find(commandId);
  }
  void InitMainWindow() override {
    // The frame is placed and given its icon before it is handed over, since the move leaves the
    // local pointer null. The final true asks for a frame shrunk to its client, so MoveWindow sets
    // only the position and the size follows from the dialog template.
    auto frame = std::make_unique<platform::TFrameWindow>(nullptr, GetName(), std::make_unique<MainDialog>(), true);
    frame->MoveWindow(10, 20);
    frame->SetIcon(this, kApplicationIconResource);
    SetMainWindow(std::move(frame));
  }
  void CmAbout() { handled->push_back(2009); }
};

// Keeps the text its control had when the window was set up, so that a test can tell that
// SetupWindow ran and found the template's controls already there.
class AboutDialog : public platform::TDialog {
 public:
  explicit AboutDialog(platform::TWindow* parent) : TDialog(parent, kAboutDialogResource) {}

 protected:
  void SetupWindow() override {
    // The base class sets the window up first. The template's text must then be read before it is
    // replaced: "Version" is kept in versionSeen and the control becomes "ladder Version 1.5.819".
    TDialog::SetupWindow();
    platform::TStatic version(this, 22001);
    versionSeen = version.GetText(127);
    version.SetText("ladder " + versionSeen + " 1.5.819");
  }

 public:
  std::string versionSeen;
};

// The classes are tried on the program's own dialog templates and icons.
class UiTest : public ScriptedUiTest {
 protected:
  void installResources() override { platform::setProgramResources(&ladderResources()); }
  void SetUp() override {
    ScriptedUiTest::SetUp();
    // Each test gets a fixture object of its own, so commands starts out empty and needs no
    // clearing here.
    handled = &commands;
  }
  void TearDown() override {
    // Cleared before the fixture and its vector go, so that the global does not point at a
    // destroyed vector between tests.
    handled = nullptr;
    ScriptedUiTest::TearDown();
  }
  std::vector<int> commands;
};

// All user input is queued before Run, because the run takes it from the script and does not
// return until a command closes the main window.
TEST_F(UiTest, RunShowsTheFrameRoutesCommandsAndEndsWithCommandTwo) {
  TestApp app;
  app.nCmdShow = platform::kSwShowMaximized;
  script.sendCommand(101);
  script.sendCommand(2009);  // no control sends it: the application handles it
  script.sendCommand(4711);  // nobody handles it
  script.sendCommand(102);
  script.sendCommand(kIdCancel);

  EXPECT_EQ(app.Run(), 0);

  // 4711 leaves no trace, and its being unhandled does not stop the run: 102 after it still
  // arrives. Cancel ends the run without reaching a handler of the test classes.
  EXPECT_EQ(commands, (std::vector<int>{101, 2009, 102}));
  ASSERT_NE(app.GetMainWindow(), nullptr);
  // The application still owns the window objects after Run; only their created state has ended.
  // This is why the pointers can still be compared with those in the events.
  EXPECT_FALSE(app.GetMainWindow()->IsCreated());
  EXPECT_FALSE(app.GetMainWindow()->GetClientWindow()->IsCreated());

  std::vector<UiEvent> shown = script.eventsOf(UiEvent::Kind::WindowShown);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].window, app.GetMainWindow());
  EXPECT_EQ(shown[0].value, platform::kSwShowMaximized);

  // Shrunk to the client (133x100 dialog units at 12 point), the place kept.
  const platform::WindowRect& rect = app.GetMainWindow()->GetWindowRect();
  EXPECT_EQ(rect.x, 10);
  EXPECT_EQ(rect.y, 20);
  // The client is 133 * 8 / 4 = 266 by 100 * 16 / 8 = 200 pixels. With what the frame adds around
  // it, the window becomes 274 by 227.
  EXPECT_EQ(rect.width, 133 * 8 / 4 + 8);
  EXPECT_EQ(rect.height, 100 * 16 / 8 + 8 + 19);
  EXPECT_EQ(app.GetMainWindow()->GetIconId(), kApplicationIconResource);
  std::vector<UiEvent> icons = script.eventsOf(UiEvent::Kind::IconSet);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].value, kApplicationIconResource);
}

// A plain TApplication sets no main window, so the run gives up before it shows anything or asks
// the script for input. No command is queued here, and none is missed.
TEST_F(UiTest, RunWithoutMainWindowFailsAtOnce) {
  platform::TApplication app("Nothing");
  EXPECT_EQ(app.Run(), -1);
  EXPECT_TRUE(script.events().empty());
}

TEST_F(UiTest, CommandsRiseFromTheClientThroughTheFrameToTheApplication) {
  TestApp app;
  app.InitMainWindow();
  platform::TWindow* client = app.GetMainWindow()->GetClientWindow();
  // Creating the frame creates its client too, so commands can be given to the client directly,
  // without a run and without the script.
  ASSERT_TRUE(app.GetMainWindow()->Create());
  EXPECT_EQ(client->Parent(), app.GetMainWindow());
  EXPECT_EQ(client->GetApplication(), &app);

  EXPECT_TRUE(client->HandleCommand(101));
  EXPECT_TRUE(client->HandleCommand(2009));
  // False means that the client, the frame and the application were all asked and none took the
  // command.
  EXPECT_FALSE(client->HandleCommand(55));
  // The frame does not see the dialog's own commands.
  EXPECT_FALSE(app.GetMainWindow()->HandleCommand(101));
  EXPECT_EQ(commands, (std::vector<int>{101, 2009}));

  // Cancel in the client closes the frame with it.
  EXPECT_TRUE(client->HandleCommand(kIdCancel));
  EXPECT_FALSE(app.GetMainWindow()->IsCreated());
  EXPECT_FALSE(client->IsCreated());
}

// The closing command is queued before Execute, which returns only once the dialog has been closed
// and then gives that command as its result.
TEST_F(UiTest, ModalDialogRunsSetupBeforeTheUserAndReturnsTheClosingCommand) {
  TestApp app;
  app.InitMainWindow();
  ASSERT_TRUE(app.GetMainWindow()->Create());
  AboutDialog about(app.GetMainWindow());
  script.sendCommand(kIdOk);

  EXPECT_EQ(about.Execute(), kIdOk);

  EXPECT_EQ(about.versionSeen, "Version");
  EXPECT_EQ(script.textsSet(22001), (std::vector<std::string>{"ladder Version 1.5.819"}));
  // The dialog object survives its window: after Execute it is neither created nor modal, and can
  // therefore be executed a second time further down.
  EXPECT_FALSE(about.IsCreated());
  EXPECT_FALSE(about.IsModal());
  std::vector<UiEvent> runs = script.eventsOf(UiEvent::Kind::DialogRun);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].resourceId, kAboutDialogResource);
  // Captions are held in Shift-JIS, so the expected literal is converted from the UTF-8 of this
  // source before it is compared.
  EXPECT_EQ(runs[0].caption, platform::sjis("ladder プログラムについて"));

  // Run again: cancelled this time.
  script.sendCommand(kIdCancel);
  EXPECT_EQ(about.Execute(), kIdCancel);
}

// A missing template is reported as -1, which differs from each command that could close a dialog.
// It is noticed before the backend is involved, so no event is recorded.
TEST_F(UiTest, DialogWithoutTemplateCannotBeCreated) {
  platform::TDialog missing(nullptr, 999);
  EXPECT_EQ(missing.GetTemplate(), nullptr);
  EXPECT_EQ(missing.Execute(), -1);
  EXPECT_FALSE(missing.Create());
  EXPECT_TRUE(script.events().empty());
}

TEST_F(UiTest, ModelessDialogIsCentredShownOnCreationAndTakesTexts) {
  // The screen size must be set before Create, which uses it to centre the dialog.
  script.setScreenSize({400, 300});
  platform::TDialog progress(nullptr, kProgressDialogResource);
  // One static is attached before the window exists and one after, and both must reach their
  // control. The third names a control the template does not have.
  platform::TStatic status(&progress, 257);
  ASSERT_TRUE(progress.Create());
  platform::TStatic source(&progress, 258);  // attached after creation
  platform::TStatic nothing(&progress, 4711);

  EXPECT_TRUE(progress.IsVisible());
  // 182x69 dialog units at 9 point: 273x103 pixels.
  EXPECT_EQ(progress.GetWindowRect(), (platform::WindowRect{(400 - 273) / 2, (300 - 103) / 2, 273, 103}));

  EXPECT_EQ(source.GetText(259), "Text2");
  status.SetText(platform::sjis("メカファイルのコンバート中"));
  source.SetText("robots\\a.FSC");
  nothing.SetText("lost");
  EXPECT_EQ(nothing.GetText(100), "");
  EXPECT_EQ(source.GetText(259), "robots\\a.FSC");
  EXPECT_EQ(source.GetTextLen(), 12u);
  // Cut at a character boundary: "メ" is two bytes.
  EXPECT_EQ(status.GetText(3), platform::sjis("メ"));

  std::vector<UiEvent> texts = script.eventsOf(UiEvent::Kind::TextSet);
  // Three texts were set but only two are recorded, since the one for the control 4711 had nowhere
  // to go.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].controlId, 257);
  EXPECT_EQ(texts[0].text, platform::sjis("メカファイルのコンバート中"));
  EXPECT_EQ(texts[1].controlId, 258);
  EXPECT_EQ(texts[1].window, &progress);

  progress.Show(platform::kSwHide);
  EXPECT_FALSE(progress.IsVisible());
  EXPECT_EQ(script.eventsOf(UiEvent::Kind::WindowHidden).size(), 1u);
}

TEST_F(UiTest, ModelessDialogCloseDestroysItAndStaticsOutliveTheirDialog) {
  auto progress = std::make_unique<platform::TDialog>(nullptr, kProgressDialogResource);
  platform::TStatic status(progress.get(), 257);
  ASSERT_TRUE(progress->Create());
  // Cancel destroys the window of a modeless dialog but not the TDialog object, so the destruction
  // is counted before the object itself is released.
  progress->HandleCommand(kIdCancel);
  EXPECT_FALSE(progress->IsCreated());
  EXPECT_EQ(script.eventsOf(UiEvent::Kind::WindowDestroyed).size(), 1u);

  // From here the static has lost its dialog. It must notice this by itself: its parent becomes
  // null, setting a text does nothing and reading gives an empty string.
  progress.reset();
  status.SetText("after");  // nothing to set any more, and no crash
  EXPECT_EQ(status.GetText(10), "");
  EXPECT_EQ(status.Parent(), nullptr);
}

TEST_F(UiTest, TextLimitOfAStaticCutsWhatIsSet) {
  platform::TDialog progress(nullptr, kProgressDialogResource);
  ASSERT_TRUE(progress.Create());
  platform::TStatic limited(&progress, 259, 5);  // four characters and the terminator
  limited.SetText("abcdefg");
  EXPECT_EQ(limited.GetText(100), "abcd");
  // The text takes 3 + 2 = 5 bytes and the limit leaves room for 4. A cut after the fourth byte
  // would keep half a character, so the whole character is dropped.
  limited.SetText(platform::sjis("abcメ"));  // the two-byte character does not fit
  EXPECT_EQ(limited.GetText(100), "abc");
}

TEST_F(UiTest, MessageBoxRecordsOwnerCaptionTextAndTypeAndReturnsTheAnswer) {
  platform::TDialog progress(nullptr, kProgressDialogResource);
  ASSERT_TRUE(progress.Create());
  // Answers are used up in the order they were queued: No goes to the first box and OK to the
  // second.
  script.answerMessageBox(kIdNo);
  script.answerMessageBox(kIdOk);

  EXPECT_EQ(progress.MessageBox("overwrite?", "Caption", platform::kMbYesNoCancel), kIdNo);
  // No type is passed, so the default applies, which the last expectation shows to be a plain OK
  // box. The null owner is recorded as it is.
  EXPECT_EQ(platform::messageBox(nullptr, "text", "Ladder"), kIdOk);

  std::vector<UiEvent> boxes = script.messageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, &progress);
  EXPECT_EQ(boxes[0].caption, "Caption");
  EXPECT_EQ(boxes[0].text, "overwrite?");
  EXPECT_EQ(boxes[0].type, platform::kMbYesNoCancel);
  EXPECT_EQ(boxes[0].value, kIdNo);
  EXPECT_EQ(boxes[1].owner, nullptr);
  EXPECT_EQ(boxes[1].type, platform::kMbOk);
}

// The one table of message-box buttons every backend draws.
TEST(MessageBoxButtonsTest, AnswersWordsLabelsAndTheAnswerOfEscape) {
  const struct {
    unsigned type;
    std::vector<int> answers;
    std::vector<std::string_view> words;
    std::vector<std::string_view> labels;
    // What Escape answers: Cancel where there is such a button, OK where OK is the only one, and
    // no value for Yes/No and Abort/Retry/Ignore, where the user has to choose a button.
    std::optional<int> escape;
  } cases[] = {
      {platform::kMbYesNoCancel, {kIdYes, kIdNo, kIdCancel}, {"Yes", "No", "Cancel"},
       {"はい(&Y)", "いいえ(&N)", "キャンセル"}, kIdCancel},
      {platform::kMbYesNo, {kIdYes, kIdNo}, {"Yes", "No"}, {"はい(&Y)", "いいえ(&N)"}, std::nullopt},
      {platform::kMbOk, {kIdOk}, {"OK"}, {"OK"}, kIdOk},
      {platform::kMbOk | platform::kMbIconExclamation, {kIdOk}, {"OK"}, {"OK"}, kIdOk},
      {platform::kMbOkCancel, {kIdOk, kIdCancel}, {"OK", "Cancel"}, {"OK", "キャンセル"}, kIdCancel},
      {platform::kMbAbortRetryIgnore, {platform::kIdAbort, platform::kIdRetry, platform::kIdIgnore},
       {"Abort", "Retry", "Ignore"}, {"中止(&A)", "再試行(&R)", "無視(&I)"}, std::nullopt},
      {platform::kMbRetryCancel, {platform::kIdRetry, kIdCancel}, {"Retry", "Cancel"}, {"再試行(&R)", "キャンセル"},
       kIdCancel},
      {0x000E, {kIdOk}, {"OK"}, {"OK"}, kIdOk},  // no such type: OK
  };
  for (const auto& c : cases) {
    // Collected in the order of the buttons, so the comparisons below check the order as well as
    // the contents. An icon flag in the type must not change any of them.
    std::vector<int> answers;
    std::vector<std::string_view> words;
    std::vector<std::string_view> labels;
    for (const platform::MessageBoxButton& button : platform::messageBoxButtons(c.type)) {
      answers.push_back(button.answer);
      words.push_back(button.word);
      // The expected labels are the Japanese ones, so this holds while the program's language is
      // Japanese. The label is handed over as a C string and has to end in a NUL.
      labels.push_back(platform::tr(button.label.data()));
    }
    EXPECT_EQ(answers, c.answers) << c.type;
    EXPECT_EQ(words, c.words) << c.type;
    EXPECT_EQ(labels, c.labels) << c.type;
    EXPECT_EQ(platform::messageBoxEscapeAnswer(c.type), c.escape) << c.type;
  }
}

TEST_F(UiTest, OpenFileDialogRecordsTheWholeDataRecord) {
  TestApp app;
  app.InitMainWindow();
  // The record works in both directions: it presets the dialog, and Execute writes the chosen name
  // back into FileName. The dialog refers to the caller's record, so a temporary dialog object is
  // enough.
  platform::TOpenSaveDialog::TData data;
  data.Flags = platform::kOfnFileMustExist | platform::kOfnHideReadOnly;
  data.Filter = "KIRO-L1 (*.FSC)|*.FSC|";
  data.InitialDir = "C:\\L1\\MECHA\\";
  data.DefExt = "FSC";
  data.FileName = "VIREV1.INI";
  data.Title = "choose";
  script.answerOpenFile("C:\\L1\\MECHA\\ROBO.FSC");
  script.cancelOpenFile();

  EXPECT_EQ(platform::TFileOpenDialog(app.GetMainWindow(), data).Execute(), kIdOk);
  EXPECT_EQ(data.FileName, "C:\\L1\\MECHA\\ROBO.FSC");
  EXPECT_EQ(platform::TFileOpenDialog(nullptr, data).Execute(), kIdCancel);

  std::vector<UiEvent> dialogs = script.openFileDialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].owner, app.GetMainWindow());
  // The two flags combined, 0x1000 for a file that must exist and 0x0004 for hiding the read-only
  // box, which pins their values to those of the Windows API.
  EXPECT_EQ(dialogs[0].openFile.Flags, 0x1004u);
  EXPECT_EQ(dialogs[0].openFile.Filter, "KIRO-L1 (*.FSC)|*.FSC|");
  EXPECT_EQ(dialogs[0].openFile.InitialDir, "C:\\L1\\MECHA\\");
  EXPECT_EQ(dialogs[0].openFile.DefExt, "FSC");
  // The event holds a copy of the record made before the answer was written back. By now
  // data.FileName itself names ROBO.FSC.
  EXPECT_EQ(dialogs[0].openFile.FileName, "VIREV1.INI");  // as the caller preset it
  EXPECT_EQ(dialogs[0].openFile.Title, "choose");
  EXPECT_EQ(dialogs[0].value, kIdOk);
  EXPECT_EQ(dialogs[1].value, kIdCancel);
  EXPECT_EQ(dialogs[1].owner, nullptr);
}

TEST_F(UiTest, ScriptFailsLoudlyWhenAnAnswerIsMissingOrDoesNotFit) {
  // Nothing is queued, so the box has no answer to return. Throwing makes an unexpected box fail
  // its test instead of passing with an invented answer.
  EXPECT_THROW(platform::messageBox(nullptr, "q", "c", platform::kMbYesNo), ScriptError);

  script.answerMessageBox(kIdCancel);  // a Yes/No box has no Cancel
  EXPECT_THROW(platform::messageBox(nullptr, "q", "c", platform::kMbYesNo), ScriptError);

  script.sendCommand(1);  // not an open-file answer
  platform::TOpenSaveDialog::TData data;
  EXPECT_THROW(platform::TFileOpenDialog(nullptr, data).Execute(), ScriptError);
  // Drops whatever the refused answers left in the queue, so that the run below starts with 101.
  script.reset();

  TestApp app;
  script.sendCommand(101);  // and then nothing: the loop must not block
  EXPECT_THROW(app.Run(), ScriptError);
  // The handler ran before the exception, so a script that ends too early still shows how far the
  // run came.
  EXPECT_EQ(commands, (std::vector<int>{101}));
}

TEST_F(UiTest, WaitingPumpsFindOnlyWhatIsQueuedAtTheFront) {
  platform::TWindow owner(nullptr, "owner");
  // An empty queue is no error for a pump, unlike for a message box: it finds nothing, and it
  // records no event.
  EXPECT_FALSE(platform::pumpWaitingMessages(&owner).userReached());
  EXPECT_TRUE(script.events().empty());

  // Each call queues one batch for one pump: first two clicks without activation, then an
  // activation without clicks. Either is enough for userReached.
  script.queueWaitingMessages(2);
  script.queueWaitingMessages(0, true);
  script.answerMessageBox(kIdYes);
  platform::WaitingMessages first = platform::pumpWaitingMessages(&owner);
  EXPECT_EQ(first.clicks, 2);
  EXPECT_FALSE(first.activated);
  platform::WaitingMessages second = platform::pumpWaitingMessages(nullptr);
  EXPECT_TRUE(second.userReached());
  EXPECT_TRUE(second.activated);
  // The message-box answer stays for the message box.
  EXPECT_FALSE(platform::pumpWaitingMessages(&owner).userReached());
  EXPECT_EQ(platform::messageBox(nullptr, "q", "c", platform::kMbYesNo), kIdYes);

  // Four pumps were made, but only the two that found something are recorded. The others met an
  // empty queue or a message-box answer at its front, which they left in place.
  std::vector<UiEvent> pumps = script.eventsOf(UiEvent::Kind::WaitPump);
  ASSERT_EQ(pumps.size(), 2u);
  EXPECT_EQ(pumps[0].owner, &owner);
  EXPECT_EQ(pumps[0].value, 2);
}

// The transcript of a failed test is written when the test's windows may be
// gone: owners are described as they were when the box or dialog came up.
TEST_F(UiTest, TranscriptsDescribeOwnersAsTheyWereEvenWhenTheyAreGone) {
  auto owner = std::make_unique<platform::TWindow>(nullptr, "owner");
  script.answerMessageBox(kIdOk);
  script.cancelOpenFile();
  script.queueWaitingMessages(1);
  platform::messageBox(owner.get(), "text", "Ladder");
  platform::TOpenSaveDialog::TData data;
  platform::TFileOpenDialog(owner.get(), data).Execute();
  platform::pumpWaitingMessages(owner.get());
  // Renaming and then destroying the owner separates the two ways of describing it: a transcript
  // that looked the window up only now would give the wrong caption or follow a dangling pointer.
  owner->SetCaption("renamed");
  owner.reset();

  const std::string transcript = script.transcript();
  std::size_t described = 0;
  // Counts the matches, moving one character past each so that it is not found again. The message
  // box, the file dialog and the pump each contribute one.
  for (std::size_t at = transcript.find("owner=window 'owner'"); at != std::string::npos;
       at = transcript.find("owner=window 'owner'", at + 1)) {
    ++described;
  }
  EXPECT_EQ(described, 3u) << transcript;
}

TEST_F(UiTest, ScreenStartupShowProcessWindowAndBeepComeFromTheScript) {
  script.setScreenSize({320, 200});
  script.setStartupShowCommand(platform::kSwShowMinimized);
  EXPECT_EQ(platform::screenSize().width, 320);
  EXPECT_EQ(platform::screenSize().height, 200);
  EXPECT_EQ(platform::startupShowCommand(), platform::kSwShowMinimized);

  // The script has no process window until told otherwise, so the first attempt fails. It is
  // recorded all the same, which makes two events below.
  EXPECT_FALSE(platform::bringProcessWindowToFront(1234));
  script.setProcessWindowPresent(true);
  EXPECT_TRUE(platform::bringProcessWindowToFront(1234));
  platform::beep();

  std::vector<UiEvent> fronts = script.eventsOf(UiEvent::Kind::ProcessWindowFront);
  ASSERT_EQ(fronts.size(), 2u);
  EXPECT_EQ(fronts[1].value, 1234);
  EXPECT_EQ(script.eventsOf(UiEvent::Kind::Beep).size(), 1u);
}

TEST_F(UiTest, ActivationAndCaptionChangesAreRecordedForCreatedWindowsOnly) {
  platform::TWindow window(nullptr, "first");
  window.SetForegroundWindow();  // not created yet: nothing happens
  ASSERT_TRUE(window.Create());
  window.SetActiveWindow();
  window.SetForegroundWindow();
  window.SetCaption("second");

  std::vector<UiEvent> activations = script.eventsOf(UiEvent::Kind::Activated);
  ASSERT_EQ(activations.size(), 2u);
  // The value tells the two calls apart: 0 for SetActiveWindow and 1 for SetForegroundWindow. The
  // call made before Create is missing from the list.
  EXPECT_EQ(activations[0].value, 0);
  EXPECT_EQ(activations[1].value, 1);
  std::vector<UiEvent> captions = script.eventsOf(UiEvent::Kind::CaptionSet);
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(captions[0].text, "second");
}

TEST_F(UiTest, IconsComeFromTheModuleResources) {
  platform::TFrameWindow frame(nullptr, "frame", nullptr);
  // A null module stands for the program's own resources, as the successful call below shows. An
  // unknown icon is refused and leaves the icon number at 0.
  EXPECT_FALSE(frame.SetIcon(nullptr, 4711));
  EXPECT_EQ(frame.GetIconId(), 0);
  EXPECT_TRUE(frame.SetIcon(nullptr, kApplicationIconResource));
  platform::ResourceTable empty;
  platform::TModule other("other", "\\other\\file.exe", &empty);
  // A module with its own table is searched in that table alone: the icon exists in the program's
  // resources, but they are not used as a fallback.
  EXPECT_FALSE(frame.SetIcon(&other, kApplicationIconResource));
  EXPECT_EQ(other.GetModuleFileName(), "\\other\\file.exe");
  // The argument limits the characters returned: "\other" is exactly six, with no place taken off
  // for a terminator.
  EXPECT_EQ(other.GetModuleFileName(6), "\\other");
}

}  // namespace
